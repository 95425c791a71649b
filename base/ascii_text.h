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

}  // namespace base
