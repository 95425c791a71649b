// The week's history the page's pictures are drawn from, its file and its
// pictures: what a restart keeps, a file of before read back, and what
// each picture says in words.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "velmod/page/status_board.h"
#include "velmod/page/status_page.h"
#include "velmod/page/week_pictures.h"

namespace {

using namespace velmod;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// 2026-12-16 00:00 UTC.
const WallTime kDay2 = WallTime(seconds(1797379200));

std::string TimeOf(WallTime at) { return "T" + std::to_string(std::chrono::system_clock::to_time_t(at)); }

LinkView Link(std::string name, bool up) {
  LinkView link;
  link.name = std::move(name);
  link.up = up;
  link.problem = up ? "" : "refused";
  return link;
}

// A board that saw an afternoon: questions of every outcome, frames on the
// radio, a link that went down and came back, two stations heard.
StatusBoard Afternoon() {
  StatusBoard board;
  const WallTime t = kDay2 + hours(14);
  board.SetLinks({Link("engine", true), Link("APRS-IS", true)});
  board.TrackLinks(t);
  velmod::QuestionEvent taken = velmod::Note("");
  taken.kind = QuestionEventKind::Taken;
  taken.sender = aprs::CallSign::Parse("OZ1ABC");
  taken.heard = "oz7xyz";
  for (int i = 0; i < 3; ++i) board.Record(t, taken);
  velmod::QuestionEvent near = taken;
  near.kind = QuestionEventKind::NearCall;
  near.key = "OZ9QTH-1";
  for (int i = 0; i < 2; ++i) board.Record(t + minutes(i), near);
  board.AddEvent({t, QuestionEventKind::Answered, "OZ1ABC", "oz7xyz", "OZ7XYZ - Jens Hansen"});
  board.AddEvent({t, QuestionEventKind::Answered, "OZ2DEF", "oz0zz", "Not in the list."});
  // Someone else's text, with what the file separates its fields by.
  board.AddEvent({t + minutes(1), QuestionEventKind::NotTaken, "OZ3<b>", "a\tb%0Ac\nd", "queue full", EngineLink(1),
                  NotTakenReason::QueueFull});
  board.AddEvent({t + minutes(2), QuestionEventKind::HowToAsk, "OZ4GHI", "?", ""});
  board.AddEvent({t + minutes(2), QuestionEventKind::Delivered, "OZ1ABC", "", "{1} acknowledged"});
  board.AddEvent({t + minutes(3), QuestionEventKind::PositionAnswered, "OZ1ABC", "oz5dir p", "OZ5DIR: JO65hs",
                  AprsIsLink, NotTakenReason::None, "ascii, 45 characters a message"});
  board.AddEvent({t + minutes(3), QuestionEventKind::PrivacyAnswered, "OZ5DIR", "privacy", "hidden"});
  for (int i = 0; i < 5; ++i) board.RadioSent(t + seconds(10 * i), EngineLink(0), false);
  board.RadioSent(t + seconds(5), EngineLink(1), false);
  board.RadioSent(t + seconds(6), EngineLink(0), true);
  board.RadioSent(t + minutes(2), EngineLink(0), false);
  board.SetLinks({Link("engine", false), Link("APRS-IS", true)});
  board.TrackLinks(t + minutes(10));
  board.SetLinks({Link("engine", true), Link("APRS-IS", true)});
  board.TrackLinks(t + minutes(40));
  board.Heard({"OZ5DIR", 12.5, 90, true, t});
  board.Heard({"OZ6DIG-9", 48, 200, false, t + minutes(4)});
  return board;
}

// Everything the page shows of the week, and its counters and events,
// come back from the file after a restart; the time velmod did not run
// shows as such on each link.
TEST(WeekHistory, ARestartKeepsTheWeekTheCountersAndTheEvents) {
  StatusBoard board = Afternoon();
  const WallTime saved = kDay2 + hours(15);
  const std::string text = board.Serialize(saved);
  StatusBoard restarted;
  const WallTime later = saved + hours(2);
  EXPECT_TRUE(restarted.Load(text, later).empty()) << text;
  const auto before = board.Snapshot(saved, kDay2), after = restarted.Snapshot(saved, kDay2);
  EXPECT_EQ(after.week_hours, before.week_hours);
  const auto& hour = after.week_hours[WeekHistory::HoursShown - 2];  // 14:00, the hour before the last
  EXPECT_EQ(hour.outcomes[static_cast<int>(Outcome::Answered)], 1u);
  EXPECT_EQ(hour.outcomes[static_cast<int>(Outcome::NotInList)], 1u);
  EXPECT_EQ(hour.outcomes[static_cast<std::size_t>(NotTakenOutcome(NotTakenReason::QueueFull))], 1u);
  EXPECT_EQ(hour.outcomes[static_cast<int>(Outcome::HowToAsk)], 1u);
  EXPECT_EQ(hour.outcomes[static_cast<int>(Outcome::Position)], 1u);
  EXPECT_EQ(hour.sent, 7u);
  EXPECT_EQ(hour.busiest_minute, 5u) << "one port's minute; the other port's frame is its own";
  EXPECT_EQ(hour.acks, 1u);
  for (const auto counter : {&StatusSnapshot::taken_total, &StatusSnapshot::answered_total,
                             &StatusSnapshot::not_taken_total, &StatusSnapshot::delivered_total,
                             &StatusSnapshot::how_to_ask_total, &StatusSnapshot::position_answers_total,
                             &StatusSnapshot::privacy_answers_total}) {
    EXPECT_EQ(after.*counter, before.*counter);
    EXPECT_GT(after.*counter, 0u);
  }
  EXPECT_EQ(after.not_taken_by[static_cast<int>(NotTakenReason::QueueFull)], 1u);
  ASSERT_EQ(after.events.size(), before.events.size());
  for (std::size_t i = 0; i < after.events.size(); ++i) {
    EXPECT_EQ(after.events[i].at, before.events[i].at);
    EXPECT_EQ(after.events[i].kind, before.events[i].kind);
    EXPECT_EQ(after.events[i].sender, before.events[i].sender);
    EXPECT_EQ(after.events[i].heard, before.events[i].heard);
    EXPECT_EQ(after.events[i].detail, before.events[i].detail);
    EXPECT_EQ(after.events[i].link, before.events[i].link);
    EXPECT_EQ(after.events[i].reason, before.events[i].reason);
    EXPECT_EQ(after.events[i].air, before.events[i].air);
  }
  ASSERT_EQ(after.near_calls.size(), 1u);
  EXPECT_EQ(after.near_calls[0].call, "OZ9QTH-1");
  EXPECT_EQ(after.near_calls[0].messages, 2u);
  EXPECT_EQ(after.near_calls[0].last_sender, "OZ1ABC");
  EXPECT_EQ(after.near_calls[0].last, before.near_calls[0].last);
  ASSERT_EQ(after.heard_week.size(), 2u);
  EXPECT_EQ(after.heard_week[0].station, "OZ6DIG-9");
  EXPECT_FALSE(after.heard_week[0].direct);
  EXPECT_DOUBLE_EQ(after.heard_week[1].km, 12.5);
  // Each link: up, down at 14:10, up at 14:40, then not running from the save.
  const auto links = restarted.Snapshot(later, kDay2).link_weeks;
  ASSERT_EQ(links.size(), 2u);
  const auto& engine = links[1].name == "engine" ? links[1] : links[0];
  ASSERT_EQ(engine.changes.size(), 4u);
  EXPECT_EQ(engine.changes[1].state, LinkState::Down);
  EXPECT_EQ(engine.changes[1].at, kDay2 + hours(14) + minutes(10));
  EXPECT_EQ(engine.changes[3].state, LinkState::NotRunning);
  EXPECT_EQ(engine.changes[3].at, saved);
}

// Today's file, the hour counts alone, is read as it is: the hours come
// back, shown as questions taken whose outcome was not kept.
TEST(WeekHistory, AFileOfBeforeIsReadBack) {
  const std::string hour = std::to_string(std::chrono::duration_cast<hours>(kDay2.time_since_epoch()).count() + 5);
  StatusBoard board;
  EXPECT_TRUE(board.Load("# velmod: questions per hour (hours since 1970 UTC)\n" + hour + " 4\n", kDay2 + hours(6))
                  .empty());
  const auto s = board.Snapshot(kDay2 + hours(6), kDay2);
  EXPECT_EQ(s.per_hour[WeekHistory::HoursShown - 2], 4u);
  const std::string svg = PerHourSvg(s);
  EXPECT_NE(svg.find("<g class=\"bar\" data-count=\"4\"><rect class=\"seg\" x=\"166\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<title>4 taken, no outcome kept</title>"), std::string::npos);
}

// A damaged line of the week's kinds is dropped with a note; one older
// than the week is dropped without one.
TEST(WeekHistory, ADamagedLineIsDroppedAndNamed) {
  const WallTime now = kDay2 + hours(12);
  const std::string h = std::to_string(std::chrono::duration_cast<hours>(now.time_since_epoch()).count());
  const std::string t = std::to_string(std::chrono::duration_cast<seconds>(now.time_since_epoch()).count());
  for (const std::string& line : std::vector<std::string>{"outcomes " + h + " answered=x", "outcomes " + h + " nonsense=3", "radio " + h + " 3",
                                 "link " + t + " sideways engine", "heard " + t + " 12 400 direct OZ1ABC",
                                 "heard " + t + " -1 40 direct OZ1ABC", "event " + t + " answered none radio",
                                 "totals taken=-1", "near " + t + " 0 OZ9QTH\tOZ1ABC", "near " + t + " 2 OZ9QTH",
                                 "frobnicate 3"}) {
    StatusBoard board;
    const auto notes = board.Load(line + "\n", now);
    ASSERT_EQ(notes.size(), 1u) << line;
    EXPECT_NE(notes[0].find("line 1 \""), std::string::npos) << notes[0];
  }
  StatusBoard board;
  EXPECT_TRUE(board.Load("link 1000 up engine\nheard 1000 3 4 direct OZ1ABC\n", now).empty());
  EXPECT_TRUE(board.Snapshot(now, kDay2).heard_week.empty());
}

// What each picture shows, it also says in words: a title, a description
// and a sentence under it; the days are named under the week's drawings.
TEST(WeekPictures, EachPictureSaysWhatItShows) {
  StatusBoard board = Afternoon();
  board.SetPictureSettings(12, true, false);
  auto s = board.Snapshot(kDay2 + hours(15), kDay2);
  s.days = {{kDay2, "Wed 16"}, {kDay2 - hours(24), "Tue 15"}};
  const std::string week = WeekHtml(s, TimeOf);
  for (const std::string id : {"per-hour", "link-week", "radio-frames", "heard-plot"}) {
    EXPECT_NE(week.find("id=\"" + id + "\""), std::string::npos) << id;
    EXPECT_NE(week.find("<title id=\"" + id + "-title\">"), std::string::npos) << id;
    EXPECT_NE(week.find("<desc id=\"" + id + "-desc\">"), std::string::npos) << id;
  }
  EXPECT_EQ(std::count(week.begin(), week.end(), '<') - std::count(week.begin(), week.end(), '>'), 0);
  EXPECT_EQ(week.find("<script"), std::string::npos);
  EXPECT_NE(week.find("Wed 16</text>"), std::string::npos);
  EXPECT_NE(week.find("7 in all; 1 answered; 1 not in the list; 1 not taken: too many (sender limit, queue full, the "
                      "link&#39;s share); 1 how to ask; 1 position answers; 1 privacy requests; 1 taken, no outcome "
                      "kept (not taken, by why: 1 queue_full)"),
            std::string::npos)
      << week;
  EXPECT_NE(week.find("engine up 50% (down 1 time, the last " + TimeOf(kDay2 + hours(14) + minutes(10)) +
                      "); APRS-IS up 100%"),
            std::string::npos)
      << week;
  EXPECT_NE(week.find("7 frames went out under the budget and 1 ack beside it; the busiest minute carried 5"),
            std::string::npos);
  EXPECT_NE(week.find("1 heard directly, the farthest OZ5DIR at 12 km E; 1 through digipeaters, the farthest "
                      "OZ6DIG-9 at 48 km S"),
            std::string::npos)
      << week;
  EXPECT_NE(week.find("class=\"direct\" cx=\"" ), std::string::npos);
  EXPECT_NE(week.find("class=\"digipeated\""), std::string::npos);
  // The station heard 12.5 km east is right of the centre, on its level.
  const std::regex east("<circle class=\"direct\" cx=\"([0-9.]+)\" cy=\"([0-9.]+)\"");
  std::smatch at;
  ASSERT_TRUE(std::regex_search(week, at, east));
  EXPECT_GT(std::stod(at[1]), 160);
  EXPECT_NEAR(std::stod(at[2]), 166, 0.5);

  s.station_position = false;
  EXPECT_NE(WeekHtml(s, TimeOf).find("The station&#39;s own position is not set: set VELMOD_POSITION"), std::string::npos);
}

// Every outcome has its part of an hour's stack: what velmod answers
// itself and every reason a question is not taken, the link's share too.
TEST(WeekPictures, EveryOutcomeHasItsPartOfTheStack) {
  StatusBoard board;
  const WallTime t = kDay2 + hours(3);
  for (const auto& [kind, detail] : {std::pair{QuestionEventKind::Answered, "Jens"},
                                     {QuestionEventKind::Answered, "Not in the list."},
                                     {QuestionEventKind::Failed, ""}, {QuestionEventKind::HowToAsk, ""},
                                     {QuestionEventKind::PositionAnswered, ""}, {QuestionEventKind::PrivacyAnswered, ""}}) {
    board.AddEvent({t, kind, "OZ1ABC", "x", detail});
  }
  for (int r = 1; r < NotTakenReasons; ++r) {
    board.AddEvent({t, QuestionEventKind::NotTaken, "OZ1ABC", "x", "", {}, static_cast<NotTakenReason>(r)});
  }
  const auto s = board.Snapshot(t + minutes(5), kDay2);
  EXPECT_NE(PerHourSvg(s).find("<g class=\"bar\" data-count=\"" + std::to_string(Outcomes) + "\">"), std::string::npos);
  const std::string week = WeekHtml(s, TimeOf);
  EXPECT_NE(week.find("3 not taken: too many"), std::string::npos) << week;
  EXPECT_NE(week.find("1 channel_share"), std::string::npos);
  EXPECT_NE(board.Serialize(t + minutes(5)).find(" privacy=1 "), std::string::npos);
}

// The stations the privacy list names are left off the picture.
TEST(WeekHistory, AStationTheListNamesIsForgotten) {
  StatusBoard board = Afternoon();
  board.ForgetHeard([](const std::string& station) { return station.starts_with("OZ6DIG"); });
  const auto heard = board.Snapshot(kDay2 + hours(15), kDay2).heard_week;
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].station, "OZ5DIR");
  EXPECT_EQ(board.Serialize(kDay2 + hours(15)).find("OZ6DIG"), std::string::npos);
}

}  // namespace
