// Text the C library formats in the host's locale, made windows-1252 for
// the request log, whatever the locale's own character set.
#pragma once

#include <chrono>
#include <optional>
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

// The local time `at` (now when not given), formatted by strftime's format
// in the LC_TIME locale, as windows-1252.
std::string LocalTimeText(const char* format,
                          std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// The start of the local day that holds `now`.
std::chrono::system_clock::time_point LocalMidnight(std::chrono::system_clock::time_point now);

}  // namespace os

namespace os {

// The day a request log line was written, read from its start as the
// LC_TIME locale's date ("%x") followed by "-", as velmo writes it; the
// start of that local day, or nullopt when the line does not start so.
std::optional<std::chrono::system_clock::time_point> LogLineDay(std::string_view line);

}  // namespace os
