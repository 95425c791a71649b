#include "base/ascii_text.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <stdexcept>

#include "base/cp1252.h"

namespace base {
namespace {

// The transliteration tables are the locale's: C.UTF-8, which every
// Debian system has, carries the full Latin set whatever the process's
// own locale is. It is used for this thread only, for the conversion.
class TransliterationLocale {
 public:
  TransliterationLocale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_) previous_ = ::uselocale(locale_);
  }
  ~TransliterationLocale() {
    if (!locale_) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  TransliterationLocale(const TransliterationLocale&) = delete;
  TransliterationLocale& operator=(const TransliterationLocale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

}  // namespace

std::string Utf8ToAscii(std::string_view utf8) {
  TransliterationLocale locale;
  const iconv_t cd = ::iconv_open("ASCII//TRANSLIT", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert UTF-8 to ASCII");
  std::string out;
  std::string in(utf8);
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_at = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t done = ::iconv(cd, &in_at, &in_left, &out_at, &out_left);
    out.append(buffer, static_cast<std::size_t>(out_at - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte that is no UTF-8 (the text is checked before): "?" and on.
      out += '?';
      ++in_at;
      --in_left;
    }
  }
  ::iconv_close(cd);
  return out;
}

std::string Cp1252ToLatin1(std::string_view cp1252) {
  std::string latin1;
  latin1.reserve(cp1252.size());
  for (const char c : cp1252) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 || byte > 0x9F) {
      latin1 += c;
    } else {
      latin1 += Utf8ToAscii(Cp1252ToUtf8(std::string_view(&c, 1)));
    }
  }
  return latin1;
}

}  // namespace base
