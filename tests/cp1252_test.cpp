#include <gtest/gtest.h>

#include "base/cp1252.h"

namespace {

using namespace base;

TEST(Cp1252Case, FollowsTheLettersOfWindows1252) {
  // lower, upper: a-z and the accented letters, including the four outside Latin-1.
  const std::pair<std::string, std::string> pairs[] = {
      {"abcxyz", "ABCXYZ"},   {"\xE6\xF8\xE5", "\xC6\xD8\xC5"} /* æøå */, {"\xE9\xFE", "\xC9\xDE"} /* éþ */,
      {"\x9A", "\x8A"} /* š */, {"\x9C", "\x8C"} /* œ */, {"\x9E", "\x8E"} /* ž */, {"\xFF", "\x9F"} /* ÿ */};
  for (const auto& [lower, upper] : pairs) {
    EXPECT_EQ(UpperCp1252(lower), upper);
    EXPECT_EQ(LowerCp1252(upper), lower);
  }
  // Not letters, or letters without a partner in windows-1252: unchanged.
  const std::string unchanged = "0-9 ;\xF7\xD7\xDF\xB5\x80";  // ÷ × ß µ €
  EXPECT_EQ(UpperCp1252(unchanged), unchanged);
  EXPECT_EQ(LowerCp1252(unchanged), unchanged);
}

TEST(Cp1252Text, ConvertsToAndFromUtf8) {
  const std::string cp1252 = "OZ \xC6\xD8\xC5 \x80 \x8A \x99";  // Æ Ø Å € Š ™
  const std::string utf8 = "OZ \xC3\x86\xC3\x98\xC3\x85 \xE2\x82\xAC \xC5\xA0 \xE2\x84\xA2";
  EXPECT_EQ(Cp1252ToUtf8(cp1252), utf8);
  EXPECT_EQ(Utf8ToCp1252(utf8), cp1252);
}

TEST(Cp1252Text, CountsCharactersItLacks) {
  std::size_t replaced = 0;
  EXPECT_EQ(Utf8ToCp1252("a\xE2\x9C\x93" "b\xF0\x9F\x93\xA1", &replaced), "a?b?");  // ✓ and an emoji
  EXPECT_EQ(replaced, 2u);
}

TEST(Cp1252Text, RefusesInvalidUtf8) {
  for (const std::string bad : {"\xFF", "\xC3", "\xC0\x80" /* overlong */, "\xED\xA0\x80" /* surrogate */,
                                "\xE6\xF8\xE5" /* windows-1252 æøå */}) {
    EXPECT_FALSE(Utf8ToCp1252(bad).has_value()) << bad;
    EXPECT_EQ(ExternalTextToCp1252(bad), bad);
  }
}

TEST(Cp1252Text, UndefinedBytesSurviveTheWayOut) {
  EXPECT_EQ(Cp1252ToUtf8("\x81\x8D"), "\xC2\x81\xC2\x8D");
}

}  // namespace
