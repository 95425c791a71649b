/*
 * Converts text between UTF-8 and windows-1252 and changes its case. The case tables are computed
 * at compile time; the character tables are filled from iconv on the first conversion and shared
 * by both directions through Tables(). Incoming UTF-8 goes through AppendUtf8AsCp1252, which
 * Utf8ToCp1252 wraps with a fresh string and ExternalTextToCp1252 wraps again with a fallback for
 * text that is not UTF-8.
 */
#include "base/cp1252.h"

#include "base/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace base {
namespace {

// The character table comes from the system's iconv, once; the conversions
// themselves are table look-ups, since the compiler converts millions of lines.
struct Cp1252Tables {
  std::array<char32_t, 256> to_unicode{};
  std::vector<unsigned char> from_unicode;  // index: code point; 0: no byte

  Cp1252Tables() {
    iconv_t cd = iconv_open("UTF-32LE", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP1252 converter");
    for (unsigned b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[4] = {};
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      std::size_t inleft = 1;
      std::size_t outleft = sizeof out;
      // Clears any state a failed byte left in the converter, so that each byte is converted on
      // its own.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<std::size_t>(-1)) {
        to_unicode[b] = b;  // undefined in windows-1252: the C1 control of that value
      } else {
        // UTF-32LE puts the low byte first: 0x80 (€) gives AC 20 00 00, which becomes 0x20AC.
        to_unicode[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
      }
    }
    iconv_close(cd);
    char32_t highest = 0;
    for (char32_t cp : to_unicode) highest = std::max(highest, cp);
    // Sized by the highest character, U+2122 (™), so a look-up must check the code point against
    // the size first.
    from_unicode.assign(highest + 1, 0);
    for (unsigned b = 1; b < 256; ++b) from_unicode[to_unicode[b]] = static_cast<unsigned char>(b);
  }
};

const Cp1252Tables& Tables() {
  // Built on the first call, once even with several threads; if the constructor throws, the next
  // call tries again.
  static const Cp1252Tables tables;
  return tables;
}

// Upper-case partners within windows-1252: a-z, à-þ but ÷, and š œ ž ÿ.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  // 0xFF stays out of this range because 0xFF - 32 is 0xDF, which is ß.
  for (unsigned c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 32);
  t[0x9A] = 0x8A;  // š Š
  t[0x9C] = 0x8C;  // œ Œ
  t[0x9E] = 0x8E;  // ž Ž
  t[0xFF] = 0x9F;  // ÿ Ÿ
  return t;
}

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  const auto upper = MakeUpperTable();
  std::array<unsigned char, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  // Inverts the upper-case table, so both directions pair the same letters: upper[0x9A] is 0x8A,
  // hence t[0x8A] becomes 0x9A.
  for (unsigned i = 0; i < 256; ++i)
    if (upper[i] != i) t[upper[i]] = static_cast<unsigned char>(i);
  return t;
}

constexpr auto kUpper = MakeUpperTable();
constexpr auto kLower = MakeLowerTable();

std::string MapBytes(std::string_view text, const std::array<unsigned char, 256>& table) {
  std::string out(text);
  // char may be signed: without the cast, é (0xE9) would index at -23.
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace

std::string UpperCp1252(std::string_view text) { return MapBytes(text, kUpper); }
std::string LowerCp1252(std::string_view text) { return MapBytes(text, kLower); }

std::string Cp1252ToUtf8(std::string_view text) {
  const auto& tables = Tables();
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(tables.to_unicode[static_cast<unsigned char>(c)], out);
  return out;
}

bool AppendUtf8AsCp1252(std::string_view utf8, std::string& out, std::size_t* replaced) {
  const auto& from = Tables().from_unicode;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) return false;
    const unsigned char mapped = cp < from.size() ? from[cp] : 0;
    if (mapped != 0) {
      out += static_cast<char>(mapped);
    } else {
      out += '?';
      if (replaced) ++*replaced;
    }
    i += len;
  }
  return true;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::size_t* replaced) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t count = 0;
  // Counts apart, so *replaced stays as it was when the text proves invalid.
  if (!AppendUtf8AsCp1252(utf8, out, &count)) return std::nullopt;
  if (replaced) *replaced += count;
  return out;
}

std::string ExternalTextToCp1252(std::string_view text, std::size_t* replaced) {
  // The bytes C3 B8 become F8 (ø), while a lone F8 is not valid UTF-8 and is kept as it is.
  if (auto converted = Utf8ToCp1252(text, replaced)) return *converted;
  return std::string(text);
}

}  // namespace base
