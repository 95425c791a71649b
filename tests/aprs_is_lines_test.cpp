/*
 * Checks how a byte stream becomes whole lines and how the login line and its response are written
 * and read. The reader hands over lines while Feed runs and keeps an unfinished one for the next
 * call, so each reader test uses a single reader throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aprs/aprs_is_lines.h"

namespace {

using namespace aprs;

std::vector<std::string> Lines(AprsIsLineReader& reader, const std::vector<std::string>& pieces) {
  std::vector<std::string> lines;
  for (const auto& piece : pieces) reader.Feed(piece, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(AprsIsLineReaderTest, AnyLineEndAnySplit) {
  AprsIsLineReader reader;
  // "C>D" and ":2" join across two pieces. The "\r" ending one piece and the "\n" opening the next
  // are one line end, so no empty line appears.
  EXPECT_EQ(Lines(reader, {"# aprsc 2.1\r\nA>B:1\rC>D", ":2\nE>F:3\r", "\n"}),
            (std::vector<std::string>{"# aprsc 2.1", "A>B:1", "C>D:2", "E>F:3"}));
  EXPECT_EQ(reader.overlong_lines(), 0u);
}

TEST(AprsIsLineReaderTest, AnOverlongLineIsSkippedWholeAndCounted) {
  AprsIsLineReader reader;
  const std::string longest(AprsIsMaxLine, 'x');
  const std::string too_long(AprsIsMaxLine + 1, 'y');
  // A line of exactly AprsIsMaxLine passes; one byte more drops everything up to its line end,
  // "tail" included, and the next line is intact.
  EXPECT_EQ(Lines(reader, {longest + "\r\n", too_long.substr(0, 300), too_long.substr(300) + "tail\r\nA>B:ok\r\n"}),
            (std::vector<std::string>{longest, "A>B:ok"}));
  EXPECT_EQ(reader.overlong_lines(), 1u);
  // A stream that never ends its line costs nothing more.
  for (int i = 0; i < 1000; ++i) Lines(reader, {std::string(4096, 'z')});
  // The 4,096,000 bytes without a line end add one to the earlier count, before any end arrives.
  EXPECT_EQ(reader.overlong_lines(), 2u);
}

TEST(AprsIsLoginTest, LoginLineAndResponses) {
  EXPECT_EQ(AprsIsLoginLine("OZ9QTH-10", 13023, "velmod", "1.4", ""), "user OZ9QTH-10 pass 13023 vers velmod 1.4");
  EXPECT_EQ(AprsIsLoginLine("OZ9QTH", -1, "velmod", "1.4", "b/OZ1*"),
            "user OZ9QTH pass -1 vers velmod 1.4 filter b/OZ1*");

  const auto verified = ParseAprsIsLoginResponse("# logresp OZ9QTH verified, server T2DENMARK");
  ASSERT_TRUE(verified);
  EXPECT_EQ(verified->call, "OZ9QTH");
  EXPECT_TRUE(verified->verified);
  EXPECT_EQ(verified->server, "T2DENMARK");
  const auto unverified = ParseAprsIsLoginResponse("# logresp OZ9QTH unverified, server T2X");
  ASSERT_TRUE(unverified);
  EXPECT_FALSE(unverified->verified);
  EXPECT_EQ(unverified->server, "T2X");
  for (const char* other : {"# aprsc 2.1.14", "# logresp", "# logresp OZ9QTH maybe, server X", "logresp A verified"}) {
    EXPECT_FALSE(ParseAprsIsLoginResponse(other)) << other;
  }
}

}  // namespace
