// Text the C library formats in the host's locale, made windows-1252 for
// the request log, whatever the locale's own character set.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The character set of the locale named locale_name (as setlocale gives it).
std::string LocaleCodeset(const char* locale_name);

// text in the character set codeset, as windows-1252: digits of any script become 0 to 9, so every
// date and time in the log stays readable by people and tools; other
// characters windows-1252 lacks are transliterated where iconv can (Greek
// "δισ" becomes "dis") and become "?" otherwise. Text that is not valid in
// that character set is taken as windows-1252 when it is not UTF-8.
std::string LocaleTextToCp1252(std::string_view text, const std::string& codeset);

}  // namespace os
