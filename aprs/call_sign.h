// AX.25 addresses as operators write them: call signs such as "OZ9QTH-10"
// and digipeater paths such as "APRS,WIDE2-2".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace aprs {

// The most digipeaters one AX.25 frame carries.
inline constexpr std::size_t MaxDigipeaters = 8;

// An AX.25 address: 1 to 6 letters or digits, optionally "-" and an SSID 0 to
// 15 without a leading zero. Returns it in upper case, as it goes on the air;
// nullopt when the text is not one.
std::optional<std::string> NormalizeCallSign(std::string_view text);

// A station as APRS names it in a packet's source and a message's
// addressee: 1 to 9 letters, digits or "-", held in upper case. Parsed once
// where a packet enters; what cannot be parsed cannot be answered exactly
// (an answer's addressee is the asker's call, padded to nine), so no such
// sender is ever acknowledged. Every AX.25 call sign is one.
class CallSign {
 public:
  static constexpr std::size_t MaxLength = 9;
  static std::optional<CallSign> Parse(std::string_view text);
  const std::string& text() const { return text_; }
  friend bool operator==(const CallSign&, const CallSign&) = default;
  friend auto operator<=>(const CallSign&, const CallSign&) = default;

 private:
  explicit CallSign(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The destination and the digipeaters a frame is sent through.
struct AddressPath {
  std::string destination;
  std::vector<std::string> digipeaters;
};

// Parses "DEST,DIGI1,DIGI2": items separated by commas, spaces and tabs
// around an item ignored. The error names the item and the text when an
// item is not a valid address, or says so when there are more than
// MaxDigipeaters digipeaters.
base::Result<AddressPath> ParseAddressText(std::string_view text);
// "DEST,DIGI1,DIGI2", as ParseAddressText reads it.
std::string AddressText(const AddressPath& path);

// Whether call_sign (upper case) is the placeholder N0CALL, with any SSID,
// that example settings carry: no station may go on the air as it.
bool IsPlaceholderCallSign(std::string_view call_sign);

}  // namespace aprs
