#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>

#include "velmod/page/status_board.h"
#include "velmod/page/status_page.h"

namespace {

using namespace velmod;
using std::chrono::hours;
using std::chrono::minutes;

// 2026-12-16 00:00 UTC.
const WallTime kDay2 = WallTime(std::chrono::seconds(1797379200));

// The history's "HOUR COUNT" lines, the questions taken in each hour.
std::string HourLines(const std::string& text) {
  std::string lines, line;
  for (std::istringstream in(text); std::getline(in, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) lines += line + "\n";
  }
  return lines;
}

TEST(StatusBoard, HoursAcrossMidnightAndARestart) {
  StatusBoard board;
  board.QuestionTaken(kDay2 - minutes(30));              // 23:30 the day before
  board.QuestionTaken(kDay2 + minutes(10));               // 00:10
  board.QuestionTaken(kDay2 + minutes(40));               // 00:40
  board.QuestionTaken(kDay2 - hours(7 * 24) - hours(1));  // more than a week ago
  const WallTime now = kDay2 + minutes(50);
  const StatusSnapshot s = board.Snapshot(now, kDay2);
  ASSERT_EQ(s.per_hour.size(), 168u);
  EXPECT_EQ(s.per_hour[167], 2u) << "this hour";
  EXPECT_EQ(s.per_hour[166], 1u) << "the hour before midnight";
  EXPECT_EQ(s.today, 2u) << "today begins at midnight";
  std::uint32_t sum = 0;
  for (auto n : s.per_hour) sum += n;
  EXPECT_EQ(sum, 3u) << "nothing older than a week";

  // velmod restarts: the chart comes back from the saved text, an hour later.
  StatusBoard restarted;
  // Two bad lines, and the hour that is now more than a week old.
  EXPECT_EQ(restarted.Load(board.Serialize(now) + "junk line\n123\n", now + hours(1)).size(), 3u);
  const StatusSnapshot again = restarted.Snapshot(now + hours(1), kDay2);
  EXPECT_EQ(again.per_hour[166], 2u);
  EXPECT_EQ(again.per_hour[165], 1u);
  EXPECT_EQ(again.today, 2u);
  // Loaded a week later, nothing is left.
  StatusBoard late;
  EXPECT_EQ(late.Load(board.Serialize(now), now + hours(8 * 24)).size(), 3u) << "each old hour is noted";
  EXPECT_EQ(HourLines(late.Serialize(now + hours(8 * 24))), "");
}

// A damaged or hostile history file: every line that is not a plausible
// hour of the last week is dropped with a note, never shown.
TEST(StatusBoard, TheHistoryIsCheckedWhenRead) {
  const WallTime now = kDay2 + hours(12);
  const std::int64_t hour = std::chrono::duration_cast<hours>(now.time_since_epoch()).count();
  const std::string h = std::to_string(hour);
  const struct {
    std::string line, why;
  } bad[] = {
      {h + " -5", "is not a whole number from 0 to 1000000"},
      {h + " many", "is not a whole number"},
      {h + " 4294967296", "is not a whole number from 0 to 1000000"},
      {h + " 1000001", "is not a whole number from 0 to 1000000"},
      {std::to_string(hour + 2) + " 3", "not in the future"},
      {std::to_string(hour - 7 * 24) + " 3", "older than a week"},
      {"-1 3", "is not a whole number"},
      {h, "no count"},
  };
  for (const auto& c : bad) {
    StatusBoard board;
    const auto notes = board.Load("# comment\n\n" + h + " 2\n" + c.line + "\n", now);
    ASSERT_EQ(notes.size(), 1u) << c.line;
    EXPECT_TRUE(notes[0].starts_with("line 4 \"" + c.line + "\": ")) << notes[0];
    EXPECT_NE(notes[0].find(c.why), std::string::npos) << notes[0];
    EXPECT_TRUE(notes[0].ends_with(": dropped")) << notes[0];
    const auto s = board.Snapshot(now, kDay2);
    EXPECT_EQ(s.per_hour.back(), 2u) << c.line << ": only the good line counts";
  }
}

// The wall clock jumps a week ahead and back, then an hour back: the week
// counted before stays on the page and in the file; what was counted while
// the clock ran a week ahead is not trusted once it is back.
TEST(StatusBoard, AWallClockThatJumpsNeverErasesTheWeek) {
  StatusBoard board;
  for (int h = 0; h < 24 * 6; h += 5) board.QuestionTaken(kDay2 + hours(h));
  const WallTime now = kDay2 + hours(24 * 6);
  const std::string week = HourLines(board.Serialize(now));
  board.QuestionTaken(now + hours(24 * 7));  // the clock a week ahead
  EXPECT_NE(HourLines(board.Serialize(now + hours(24 * 7))).find(week), std::string::npos)
      << "a week ahead, the week before is still in the file";
  const auto back = [&](WallTime at) {
    const StatusSnapshot s = board.Snapshot(at, kDay2);
    std::uint32_t sum = 0;
    for (auto n : s.per_hour) sum += n;
    return sum;
  };
  EXPECT_EQ(back(now), 29u) << "back again: the week on the page";
  EXPECT_EQ(HourLines(board.Serialize(now)), week) << "and in the file, without the hour a week ahead";
  board.QuestionTaken(now - hours(1));  // an hour back
  EXPECT_EQ(back(now - hours(1)), 30u);
  StatusBoard reloaded;
  EXPECT_TRUE(reloaded.Load(board.Serialize(now - hours(1)), now - hours(1)).empty()) << "the hour ahead is kept";
  EXPECT_EQ(reloaded.Snapshot(now, kDay2).per_hour.back(), board.Snapshot(now, kDay2).per_hour.back());
}

TEST(StatusBoard, EventsAreBoundedNewestFirst) {
  StatusBoard board;
  for (int i = 0; i < 60; ++i) board.AddEvent({kDay2, QuestionEventKind::Answered, "OZ" + std::to_string(i), "q", "r"});
  const StatusSnapshot s = board.Snapshot(kDay2, kDay2);
  ASSERT_EQ(s.events.size(), StatusBoard::MaxEvents);
  EXPECT_EQ(s.events.front().sender, "OZ59");
  EXPECT_EQ(s.events.back().sender, "OZ10");
  EXPECT_EQ(s.answered_total, 60u) << "the counters count everything";
}

}  // namespace
