// Text from outside made safe for one line: of a file, a log or an argument.
#pragma once

#include <string>
#include <string_view>

namespace base {

// text with every control character (and DEL) as "?": CR and LF above all,
// so that heard or read text can never start a line of its own.
inline std::string Sanitized(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return clean;
}

}  // namespace base
