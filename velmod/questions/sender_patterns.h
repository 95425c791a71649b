// The operator's list of blocked senders (rcommand/blocked.txt): one pattern
// a line, "*" for any run of characters and "?" for one, matched against
// the sender's whole call, its SSID included, in any case ("N0SPAM*",
// "*-15"); "#" begins a comment (station_folder::ListLines). A question
// from a sender it matches is neither acknowledged nor answered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/call_sign.h"
#include "station_folder/list_lines.h"

namespace velmod {

class SenderPatterns {
 public:
  // Larger than any list of patterns: one larger is refused whole.
  static constexpr std::size_t MaxBytes = 1024 * 1024;

  SenderPatterns() = default;
  // The patterns of the file's text; a line that is no pattern (characters
  // a call sign cannot hold besides the wildcards) is named in `problems`.
  static SenderPatterns Parse(std::string_view text, std::vector<station_folder::ListProblem>* problems = nullptr);
  bool Matches(const aprs::CallSign& sender) const;
  std::size_t size() const { return patterns_.size(); }

 private:
  std::vector<std::string> patterns_;  // upper case
};

}  // namespace velmod
