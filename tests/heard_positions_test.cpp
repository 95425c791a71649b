// The positions velmod keeps of the stations it hears, and the answer to
// "CALL p" made from them.
#include <gtest/gtest.h>

#include "velmod/positions/heard_positions.h"
#include "velmod/positions/position_answer.h"

namespace {

using namespace velmod;
using namespace std::chrono_literals;

// A fixed time, 20000 days after WallTime's zero, so the ages worked out from it are the same on
// every run.
const WallTime t0 = WallTime{} + std::chrono::hours(24 * 20000);
// The result of Parse is dereferenced unchecked, so the text must be a valid call sign.
aprs::CallSign Call(const char* text) { return *aprs::CallSign::Parse(text); }
// Ambiguity is 0, an exact position; a test that wants a vague one changes it afterwards.
HeardPosition At(const char* call, double lat, double lon, WallTime heard) {
  return {Call(call), {lat, lon, 0}, heard, EngineLink()};
}

TEST(HeardPositions, TheLatestOfACallOrOfAnyOfItsSsids) {
  HeardPositions table;
  table.Heard(At("OZ1ABC-7", 55.5, 10.5, t0));
  table.Heard(At("OZ1ABC-9", 55.6, 10.6, t0 + 5min));
  table.Heard(At("OZ1ABC", 55.7, 10.7, t0 + 1min));
  table.Heard(At("OZ1ABC-7", 55.8, 10.8, t0 + 2min));  // moved: replaces its own, not the others
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.Last(Call("OZ1ABC-7"))->position.latitude, 55.8) << "the SSID asked";
  // Chosen by the time heard, not by the order of the calls: OZ1ABC-9 has t0 + 5min, though
  // OZ1ABC-7 was entered after it with t0 + 2min.
  EXPECT_EQ(table.Last(Call("OZ1ABC"))->station.text(), "OZ1ABC-9") << "asked without: the most recent of all";
  // An SSID that was not heard does not fall back to the call's other SSIDs.
  EXPECT_FALSE(table.Last(Call("OZ1ABC-3")));
  EXPECT_FALSE(table.Last(Call("OZ2DEF")));
  // Newest goes by the order of the Heard calls instead, so OZ1ABC-7 leads despite its earlier
  // time.
  EXPECT_EQ(table.Newest(2).front().station.text(), "OZ1ABC-7") << "the last heard first";
}

TEST(HeardPositions, BoundedTheLeastRecentlyHeardDroppedFirst) {
  HeardPositions table(3);
  for (const char* call : {"OZ1A", "OZ2B", "OZ3C"}) table.Heard(At(call, 55, 10, t0));
  // The order is now OZ2B, OZ3C, OZ1A, so the fourth station pushes out OZ2B.
  table.Heard(At("OZ1A", 55, 10, t0 + 1min));  // heard again: the most recent now
  table.Heard(At("OZ4D", 55, 10, t0 + 2min));
  EXPECT_EQ(table.size(), 3u);
  EXPECT_FALSE(table.Last(Call("OZ2B"))) << "the least recently heard went";
  EXPECT_TRUE(table.Last(Call("OZ1A")));
  HeardPositions none(0);
  none.Heard(At("OZ1A", 55, 10, t0));
  EXPECT_EQ(none.size(), 0u) << "VELMOD_POSITIONS=0 keeps none";
}

TEST(PositionAnswer, OneMessageAsAnOperatorWouldSayIt) {
  const aprs::Position home{55.3959, 10.3883, 0};  // Odense
  const HeardPosition aalborg = At("OZ1ABC-7", 57.0488, 9.9217, t0);
  const struct {
    const char* what;
    std::optional<HeardPosition> last;
    std::optional<aprs::Position> station;
    WallTime now;
    bool miles;
    std::string answer;
  } cases[] = {
      {"with a distance", aalborg, home, t0 + 14min, false, "OZ1ABC-7 JO47XB 186 km N of OZ9QTH, 14 min ago"},
      {"in miles", aalborg, home, t0 + 3h, true, "OZ1ABC-7 JO47XB 116 mi N of OZ9QTH, 3 h ago"},
      {"no position of the station's own", aalborg, std::nullopt, t0 + 30s, false, "OZ1ABC-7 JO47XB, just now"},
      {"here", At("OZ1ABC-7", 55.3959, 10.3883, t0), home, t0 + 2min, false, "OZ1ABC-7 JO55EJ 0 km of OZ9QTH, 2 min ago"},
      {"never heard", std::nullopt, home, t0, false, "OZ1ABC not heard"},
      {"too long ago", aalborg, home, t0 + 72h, false, "OZ1ABC not heard for 3 days"},
  };
  for (const auto& c : cases) {
    // 24h is the age limit: a position 3 h old is given in full, one of 72 h only as days. The
    // refusals name the call as asked, the other answers the SSID heard.
    const std::string answer = PositionAnswer("OZ1ABC", c.last, c.station, "OZ9QTH", c.now, 24h, c.miles);
    EXPECT_EQ(answer, c.answer) << c.what;
    // An APRS message carries at most 67 characters of text.
    EXPECT_LE(answer.size(), 67u) << c.what;
  }
  // A sender that gave its place in tens of minutes gets a square, no more.
  auto vague = aalborg;
  // At ambiguity 3 the locator shrinks from JO47XB to JO47, and 186 km rounds to 190.
  vague.position.ambiguity = 3;
  EXPECT_EQ(PositionAnswer("OZ1ABC", vague, std::nullopt, "OZ9QTH", t0, 24h, false), "OZ1ABC-7 JO47, just now");
  EXPECT_EQ(PositionAnswer("OZ1ABC", vague, home, "OZ9QTH", t0, 24h, false), "OZ1ABC-7 JO47 190 km N of OZ9QTH, just now")
      << "the distance in tens";
  // One step vaguer, the same 186 km rounds to 200, while the locator stays at four characters.
  vague.position.ambiguity = 4;
  EXPECT_EQ(PositionAnswer("OZ1ABC", vague, home, "OZ9QTH", t0, 24h, false), "OZ1ABC-7 JO47 200 km N of OZ9QTH, just now")
      << "the distance in hundreds";
}

}  // namespace
