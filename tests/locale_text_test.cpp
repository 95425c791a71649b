#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "os/locale_text.h"

namespace {

TEST(LogDateAndTime, Windows1252InEveryLocale) {
  const struct {
    std::string text, codeset, log;
  } cases[] = {
      {"16.12.2026 18:13:43", "UTF-8", "16.12.2026 18:13:43"},
      {"\xDB\xB2\xDB\xB6/\xDB\xB1\xDB\xB2/\xDB\xB1\xDB\xB6", "UTF-8", "26/12/16"},  // Persian digits
      {"\xE1\x81\x82\xE1\x81\x80", "UTF-8", "20"},                                 // Myanmar digits
      {"16. d\xC3\xA9" "c. 2026", "UTF-8", "16. d\xE9" "c. 2026"},                 // in windows-1252
      {"2026\xB3\xE2 12\xBF\xF9", "EUC-KR", "2026? 12?"},                           // Korean: no letter for it
      {"16 \xE4\xE9\xF3", "ISO-8859-7", "16 dis"},                                  // Greek, transliterated
      {"16. d\xE9" "c.", "ISO-8859-1", "16. d\xE9" "c."},
  };
  for (const auto& c : cases) EXPECT_EQ(os::LocaleTextToCp1252(c.text, c.codeset), c.log) << c.text;
}

// The log's date and time come from the same formatting on every build: on
// a 32-bit one (armhf, run under qemu-user by the tests) time is 64 bits
// too, so a date after January 2038 is right.
TEST(LogDateAndTime, ADateAfter2038) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(2208988800LL + 3600 * 13 + 60 * 5));
  EXPECT_EQ(os::LocalTimeText("%Y-%m-%d %H:%M", at), "2040-01-01 13:05");
  EXPECT_EQ(sizeof(std::time_t), 8u);
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
