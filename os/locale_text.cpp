/*
 * Turns text in a locale's character set into windows-1252 and does local calendar arithmetic for
 * log lines. LocalTimeText formats a time with strftime, has LocaleCodeset look up the character
 * set of the current LC_TIME locale and hands both to LocaleTextToCp1252, which goes through
 * UTF-32 to decide character by character. LogLineDay works the other way, reading a date in the
 * current locale's form back into its local midnight. The results therefore depend on the
 * process's locale and time zone at the time of the call.
 */
#include "os/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <clocale>
#include <ctime>
#include <time.h>
#include <cerrno>
#include <vector>

#include "base/cp1252.h"
#include "base/utf8.h"

namespace os {
namespace {

// The code points of the digit zero of the scripts that have digits of
// their own; each is followed by one to nine.
constexpr std::array<char32_t, 36> kZeros = {
    0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
    0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90,
    0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};

int DigitValue(char32_t cp) {
  if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
  for (char32_t zero : kZeros) {
    // U+0663 lies in the run starting at 0x0660 and gives 3.
    if (cp >= zero && cp <= zero + 9) return static_cast<int>(cp - zero);
  }
  return -1;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same iconv descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted; false when any of it cannot be.
  bool Convert(std::string_view in, std::string* out) {
    // Puts the descriptor back in its initial state, so one converter can be used for many texts,
    // even after a failed one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> input(in.begin(), in.end());
    char* inp = input.data();
    std::size_t inleft = input.size();
    out->clear();
    char buffer[256];
    while (inleft > 0) {
      char* outp = buffer;
      std::size_t outleft = sizeof buffer;
      const std::size_t rc = iconv(cd_, &inp, &inleft, &outp, &outleft);
      out->append(buffer, static_cast<std::size_t>(outp - buffer));
      // E2BIG only means that the 256-byte buffer is full: inp and inleft have advanced, and the
      // next round goes on from there. After any other error, out keeps what was converted so far.
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string LocaleCodeset(const char* locale_name) {
  if (!locale_name) return "ANSI_X3.4-1968";
  const locale_t locale = newlocale(LC_CTYPE_MASK, locale_name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  // Copied into a string before freelocale, as the returned pointer may not outlive the locale.
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

std::string LocaleTextToCp1252(std::string_view text, const std::string& codeset) {
  // Naming the byte order keeps iconv from putting a byte order mark in front, so each four bytes
  // are one character.
  Converter to_unicode("UTF-32LE", codeset.c_str());
  std::string wide;
  if (!to_unicode.ok() || !to_unicode.Convert(text, &wide)) return base::ExternalTextToCp1252(text);
  Converter transliterate("CP1252//TRANSLIT", "UTF-8");
  std::string out;
  for (std::size_t i = 0; i + 4 <= wide.size(); i += 4) {
    // The bytes 63 06 00 00 give 0x0663, which becomes '3' below.
    const char32_t cp = static_cast<unsigned char>(wide[i]) | (static_cast<unsigned char>(wide[i + 1]) << 8) |
                        (static_cast<unsigned char>(wide[i + 2]) << 16) |
                        (static_cast<char32_t>(static_cast<unsigned char>(wide[i + 3])) << 24);
    if (const int digit = DigitValue(cp); digit >= 0) {
      out += static_cast<char>('0' + digit);
      continue;
    }
    std::string utf8;
    base::AppendUtf8(cp, utf8);
    std::size_t replaced = 0;
    const auto direct = base::Utf8ToCp1252(utf8, &replaced);
    std::string translit;
    if (direct && replaced == 0) {
      out += *direct;
    } else if (transliterate.ok() && transliterate.Convert(utf8, &translit) && !translit.empty()) {
      out += translit;
    } else {
      // One character without an equivalent costs one '?', not the whole text.
      out += '?';
    }
  }
  return out;
}

std::string LocalTimeText(const char* format, std::chrono::system_clock::time_point at) {
  const std::time_t time = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&time, &local);
  char text[128];
  // strftime gives 0 when the text does not fit, leaving the buffer unspecified; the length n then
  // makes the result empty.
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  // The locale's text is in its own character set; the log is windows-1252.
  return LocaleTextToCp1252(std::string_view(text, n), LocaleCodeset(std::setlocale(LC_TIME, nullptr)));
}

std::chrono::system_clock::time_point LocalMidnight(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // Lets mktime find out whether summer time applies at midnight: on a day the clocks change, the
  // flag for now can be wrong for 00:00 and shift the result by an hour.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace os

namespace os {

std::optional<std::chrono::system_clock::time_point> LogLineDay(std::string_view line) {
  // strptime reads a C string: the line's first bytes, enough for any date.
  const std::string head(line.substr(0, 64));
  std::tm day{};
  const char* rest = ::strptime(head.c_str(), "%x", &day);
  // The date must be followed directly by '-'; a line that merely begins with a date is not
  // accepted.
  if (rest == nullptr || *rest != '-') return std::nullopt;
  day.tm_hour = 0;
  day.tm_min = 0;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  const std::time_t at = std::mktime(&day);
  if (at == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(at);
}

}  // namespace os
