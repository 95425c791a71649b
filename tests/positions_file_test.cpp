// The positions heard as velmod keeps them for its next start: written a
// slice at a time while stations go on being heard, read back a part at a
// time behind what is heard meanwhile, each line checked.
#include <gtest/gtest.h>

#include "velmod/positions/positions_file.h"

namespace {

using namespace velmod;
using namespace std::chrono_literals;

const WallTime now = WallTime{} + std::chrono::seconds(1797508800);  // 2026-12-17 12:00 UTC
aprs::CallSign Call(const std::string& text) { return *aprs::CallSign::Parse(text); }
HeardPosition At(const std::string& call, double lat, WallTime heard, LinkId link = EngineLink()) {
  return {Call(call), {lat, 10.5, 0}, heard, link};
}
std::vector<std::string> NewestCalls(const HeardPositions& table) {
  std::vector<std::string> calls;
  for (const auto& heard : table.Newest(table.size())) calls.push_back(heard.station.text());
  return calls;
}

// What today's build writes: read back as it stands, and written back
// byte for byte.
TEST(PositionsFile, TheFileAsVelmodWritesItReadsBackToTheByte) {
  const std::string kept =
      "OZ1ABC-7 55.333333333333336 10.341666666666667 0 1797500000 radio\n"
      "VK2XYZ-9 -33.427333 151.2 3 1797500060 APRS-IS\n"
      "W1AW 41.7145 -72.7273 1 1797500120 tnc2:1\n"
      "N0CALL-15 1e-05 -0.00025 4 1797500180 radio:3\n";
  HeardPositions table;
  PositionsFileReader reader(table, now);
  LoadPositionsText(table, kept, now, &reader);
  EXPECT_EQ(reader.read(), 4u);
  EXPECT_EQ(reader.dropped(), 0u);
  EXPECT_EQ(PositionsText(table), kept);
  const auto odense = table.Last(Call("OZ1ABC-7"));
  ASSERT_TRUE(odense);
  EXPECT_EQ(odense->position.latitude, 55.333333333333336) << "to the last bit: a locator's edge stays on its side";
  EXPECT_EQ(odense->link, EngineLink());
  EXPECT_EQ(table.Last(Call("W1AW"))->link, TncLink(2, 1));
  EXPECT_EQ(table.Last(Call("VK2XYZ"))->position.ambiguity, 3);
  EXPECT_EQ(NewestCalls(table).front(), "N0CALL-15") << "the last line is the most recent";
}

TEST(PositionsFile, ALineThatIsNoneIsNamedWithItsNumberAndDropped) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"OZ1AB nan 10 0 1797500000 radio", "the latitude \"nan\" is no number"},
      {"OZ1AB 55 inf 0 1797500000 radio", "the longitude \"inf\" is no number"},
      {"OZ1AB 55 -nan 0 1797500000 radio", "the longitude \"-nan\" is no number"},
      {"OZ1AB 95 10 0 1797500000 radio", "the latitude \"95\" is off the earth (-90 to 90)"},
      {"OZ1AB 55 180.5 0 1797500000 radio", "the longitude \"180.5\" is off the earth (-180 to 180)"},
      {"OZ1AB 55x 10 0 1797500000 radio", "the latitude \"55x\" is no number"},
      {"OZ1AB 55 10 5 1797500000 radio", "the digits left out \"5\" is not a whole number from 0 to 4"},
      {"OZ1AB 55 10 0 -9000000000000 radio", "the time heard \"-9000000000000\" is before 2000"},
      {"OZ1AB 55 10 0 99999999999999999999 radio", "the time heard \"99999999999999999999\" is not a whole number"},
      {"OZ1AB 55 10 0 1797680000 radio", "the time heard \"1797680000\" is ahead of the clock"},
      {"OZ1AB 55 10 0 1797500000 radio9", "the link \"radio9\" is no link (radio, radio:PORT, tncN[:PORT] or APRS-IS)"},
      {"OZ1AB/P 55 10 0 1797500000 radio", "the station \"OZ1AB/P\" is no call sign"},
      {"OZ1AB 55 10 0 1797500000", "holds 5 fields, not the 6 of \"CALL LAT LON AMBIGUITY HEARD LINK\""},
      {"OZ1AB  55 10 0 1797500000 radio", "holds 7 fields, not the 6 of \"CALL LAT LON AMBIGUITY HEARD LINK\""},
      {"OZ1AB 55 10 0 1797500000 radio extra", "holds 7 fields, not the 6 of \"CALL LAT LON AMBIGUITY HEARD LINK\""},
  };
  for (const auto& c : cases) {
    HeardPositions table;
    PositionsFileReader reader(table, now);
    LoadPositionsText(table, std::string("OZ9AA 55 10 0 1797500000 radio\n\n") + c.line + "\nOZ9BB 56 11 0 1797500001 radio\n",
                      now, &reader);
    ASSERT_EQ(reader.named().size(), 1u) << c.line;
    EXPECT_EQ(reader.named()[0], std::string("line 3 \"") + c.line + "\": " + c.why) << c.line;
    EXPECT_EQ(table.size(), 2u) << "the lines around it are read: " << c.line;
    EXPECT_FALSE(table.Last(Call("OZ1AB"))) << c.line;
  }
  // A time a few hours ahead is a clock set again, and stands.
  EXPECT_TRUE(ParsePositionLine("OZ1AB 55 10 0 1797520000 radio", now));
  // A clock that is not set judges no time ahead of it.
  EXPECT_TRUE(ParsePositionLine("OZ1AB 55 10 0 1797680000 radio", WallTime{} + 30s));
}

TEST(PositionsFile, ManyBrokenLinesAreCountedPastTheFirstNamed) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "broken\n";
  text += std::string(100000, 'x');  // one endless line, held in no memory
  text += "\nOZ9AA 55 10 0 1797500000 radio\n";
  HeardPositions table;
  PositionsFileReader reader(table, now);
  for (std::size_t at = 0; at < text.size(); at += 4096) reader.Feed(std::string_view(text).substr(at, 4096));
  reader.End();
  EXPECT_EQ(reader.dropped(), 51u);
  EXPECT_EQ(reader.named().size(), PositionsFileReader::MaxNamed);
  EXPECT_EQ(reader.read(), 1u);
}

TEST(PositionsFile, PartsCutAnywhereReadAsTheWhole) {
  HeardPositions source;
  for (int i = 0; i < 200; ++i) source.Heard(At("OZ" + std::to_string(i) + "AB", 55 + i / 1000.0, now - 1h + i * 1s));
  const std::string text = PositionsText(source);
  for (const std::size_t part : {1u, 7u, 64u, 1000u}) {
    HeardPositions table;
    PositionsFileReader reader(table, now);
    for (std::size_t at = 0; at < text.size(); at += part) reader.Feed(std::string_view(text).substr(at, part));
    reader.End();
    table.EndRestore();
    EXPECT_EQ(PositionsText(table), text) << part;
  }
}

// Read back while the loop goes on: what is heard meanwhile is the most
// recent, and a kept line does not undo it.
TEST(PositionsFile, StationsHeardWhileReadingBackStayTheMostRecent) {
  HeardPositions table(4);
  PositionsFileReader reader(table, now);
  reader.Feed("OZ1A 55 10 0 1797500000 radio\nOZ2B 55 10 0 1797500001 radio\n");
  table.Heard(At("OZ2B", 57, now));  // heard again since
  table.Heard(At("OZ9Z", 57, now));
  reader.Feed("OZ2B 55 10 0 1797500002 radio\nOZ3C 55 10 0 1797500003 radio\nOZ4D 55 10 0 1797500004 radio\n");
  reader.End();
  table.EndRestore();
  EXPECT_EQ(NewestCalls(table), (std::vector<std::string>{"OZ9Z", "OZ2B", "OZ4D", "OZ3C"}))
      << "the newest kept lines fill what the bound leaves, the oldest go";
  EXPECT_EQ(table.Last(Call("OZ2B"))->position.latitude, 57) << "as heard, not as kept";

  HeardPositions full(2);
  PositionsFileReader late(full, now);
  full.Heard(At("OZ8Y", 57, now));
  full.Heard(At("OZ9Z", 57, now));
  late.Feed("OZ1A 55 10 0 1797500000 radio\n");
  EXPECT_EQ(NewestCalls(full), (std::vector<std::string>{"OZ9Z", "OZ8Y"})) << "full of stations heard since";
}

// The file is written a slice at a time while stations are heard; read
// back, it gives the table as it stood at the walk's end.
TEST(PositionsFile, AWalkInSlicesWhileTheTableChangesReadsBackAsTheTable) {
  HeardPositions table(100);
  for (int i = 0; i < 100; ++i) table.Heard(At("OZ" + std::to_string(i) + "AB", 55, now - 1h + i * 1s));
  std::string text;
  table.BeginWalk();
  int slice = 0;
  while (!table.Walk(7, [&](const HeardPosition& heard) { AppendPositionLine(text, heard); })) {
    // Between slices: a station already written heard again, one not yet
    // written heard again, and new ones that push the oldest out.
    table.Heard(At("OZ" + std::to_string(slice) + "AB", 56, now + slice * 1s));
    table.Heard(At("OZ" + std::to_string(99 - slice) + "AB", 57, now + slice * 1s));
    table.Heard(At("OZ" + std::to_string(slice) + "NEW", 58, now + slice * 1s));
    ++slice;
  }
  HeardPositions again(100);
  LoadPositionsText(again, text, now + 1h);
  EXPECT_EQ(NewestCalls(again), NewestCalls(table));
  for (const auto& call : NewestCalls(table)) {
    EXPECT_EQ(again.Last(Call(call))->position, table.Last(Call(call))->position) << call;
  }
}

TEST(HeardPositions, AtMost48BytesAStationAtItsBound) {
  for (const std::size_t bound : {std::size_t{1000}, std::size_t{100000}, std::size_t{1000000}}) {
    const HeardPositions table(bound);
    EXPECT_LE(table.BytesAtBound(), bound * 48) << bound;
  }
}

}  // namespace
