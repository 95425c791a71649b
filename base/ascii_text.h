// Plain ASCII for radios that show nothing else: letters written the way
// people write them without accents ("Søren Ærø" becomes "Soren AEro").
#pragma once

#include <string>
#include <string_view>

namespace base {

// The ASCII form of UTF-8 text by the C library's transliteration (iconv's
// //TRANSLIT under the C.UTF-8 locale's tables); a character with no Latin
// form (a Chinese one, say) becomes "?".
std::string Utf8ToAscii(std::string_view utf8);

// The ISO-8859-1 form of windows-1252 text: the same bytes, but for the
// characters windows-1252 has at 0x80 to 0x9F ("€", "Š", the curly quotes),
// which ISO-8859-1 lacks: they are written in ASCII ("EUR", "S", '"').
std::string Cp1252ToLatin1(std::string_view cp1252);

}  // namespace base
