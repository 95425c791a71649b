// Removing blanks around a text: the one trim of the system.
#pragma once

#include <string_view>

namespace base {

// text without the leading and trailing characters found in blanks. Fields,
// call signs and settings values are trimmed of spaces only (the default): a
// tab inside a station record is text. Engine address lists also drop tabs.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = " ") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace base
