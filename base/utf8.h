// UTF-8, the text of terminals, windows and command lines: one encoder and
// one strict decoder for the whole system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Appends the UTF-8 form of the code point cp (at most U+10FFFF) to out.
void AppendUtf8(char32_t cp, std::string& out);

// Decodes one UTF-8 character at text[i] strictly: no overlong forms, no
// surrogates, nothing past U+10FFFF. Returns its length in bytes and sets cp,
// or returns 0 when the bytes there are no valid character.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp);

}  // namespace base
