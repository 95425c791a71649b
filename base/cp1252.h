// windows-1252, the 8-bit character set of every file and of everything sent
// to the packet engine. Text stays in windows-1252 inside the programs; these
// helpers convert at the edges (command line, terminal, window: UTF-8) and do
// case conversion by the letters of windows-1252, so that "ø" and "Ø" match.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

std::string UpperCp1252(std::string_view text);
std::string LowerCp1252(std::string_view text);

// Every byte has a character: the five bytes windows-1252 leaves undefined
// become the C1 control characters of the same value.
std::string Cp1252ToUtf8(std::string_view text);

// Appends the windows-1252 form of valid UTF-8 text to out; a character that
// windows-1252 lacks becomes "?" and is counted in *replaced. Returns false,
// leaving out with an unspecified tail, when the text is not valid UTF-8.
bool AppendUtf8AsCp1252(std::string_view utf8, std::string& out, std::size_t* replaced = nullptr);
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::size_t* replaced = nullptr);

// Text of unknown encoding from outside (an argument, a file): converted when
// it is valid UTF-8, otherwise taken to be windows-1252 already.
std::string ExternalTextToCp1252(std::string_view text, std::size_t* replaced = nullptr);

// The UTF-8 byte order mark, which a text file may begin with.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace base
