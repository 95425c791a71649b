// The operator's privacy list (rcommand/privacy.txt): what the station says
// of a listed call. One call a line, "CALL hide" (answered as if the call
// were not listed: "Not in the list.") or "CALL town" (the call and its
// town only: no name, no address, no postcode); "#" begins a comment. A
// call is its base call: an entry, and a call asked with an SSID, follow
// the base call ("OZ1ABC-7" is "OZ1ABC"). Where a call is listed twice the
// stricter holds. Applied when answering, so it outlives every recompile
// of the callbook.
//
// It fails safe: a line that names a call but no word of the list ("OZ1ABC
// hid", "OZ1ABC" alone, "hide OZ1ABC") hides that call, and is named with
// its line number and the word meant, until the operator mends it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "station_folder/list_lines.h"

namespace station_folder {

enum class PrivacyChoice { Town, Hide };

class PrivacyList {
 public:
  // Larger than any list: a file cut short would drop entries, so one
  // larger is refused whole.
  static constexpr std::size_t MaxBytes = 4 * 1024 * 1024;

  // The list of the file's text; each line that is no entry is named in
  // `problems` (and its call, if it names one, hidden).
  static PrivacyList Parse(std::string_view text, std::vector<ListProblem>* problems = nullptr);
  // The list in the file at `path`; empty when there is none; an error when
  // it cannot be read or is larger than MaxBytes (an answer must not say
  // more than its entry allows).
  static base::Result<PrivacyList> Read(const std::string& path);
  // What is said of `call` (any case, with or without an SSID); nullopt:
  // the whole answer.
  std::optional<PrivacyChoice> For(std::string_view call) const;
  std::size_t size() const { return choices_.size(); }

  // The choice added for `call`, as a line of the file would; the stricter holds.
  void Add(std::string_view call, PrivacyChoice choice);
  // "CALL town": the line a station's own request adds.
  static std::string Line(std::string_view base_call, PrivacyChoice choice);
  // The base call of a call, upper case: "oz1abc-7" is "OZ1ABC".
  static std::string BaseCall(std::string_view call);

 private:
  std::map<std::string, PrivacyChoice> choices_;  // by base call
};

}  // namespace station_folder
