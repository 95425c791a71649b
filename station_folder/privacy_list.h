// The operator's privacy list (rcommand/privacy.txt): what the station says
// of a listed call. One call a line, "CALL hide" (answered as if the call
// were not listed: "Not in the list.") or "CALL town" (the call and its
// town only: no name, no address, no postcode); "#" begins a comment. A
// call is its base call: an entry, and a call asked with an SSID, follow
// the base call ("OZ1ABC-7" is "OZ1ABC"). Where a call is listed twice the
// stricter holds. Applied when answering, so it outlives every recompile
// of the callbook.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace station_folder {

enum class PrivacyChoice { Town, Hide };

class PrivacyList {
 public:
  // The list of the file's text; a line that is neither is named in `skipped`.
  static PrivacyList Parse(std::string_view text, std::vector<std::string>* skipped = nullptr);
  // The list in the file at `path`; empty when there is none; an error when
  // it cannot be read (an answer must not say more than its entry allows).
  static base::Result<PrivacyList> Read(const std::string& path);
  // What is said of `call` (any case, with or without an SSID); nullopt:
  // the whole answer.
  std::optional<PrivacyChoice> For(std::string_view call) const;
  std::size_t size() const { return choices_.size(); }

  // "CALL town": the line a station's own request adds.
  static std::string Line(std::string_view base_call, PrivacyChoice choice);
  // The base call of a call, upper case: "oz1abc-7" is "OZ1ABC".
  static std::string BaseCall(std::string_view call);

 private:
  std::map<std::string, PrivacyChoice> choices_;  // by base call
};

}  // namespace station_folder
