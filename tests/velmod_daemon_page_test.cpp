// velmod, whole, on a simulated Env, as its status page sees it: the page
// served on the loop, what needs the operator told by each part of velmod,
// the stations heard on the radio placed around the station, and what the
// page shows kept across a restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/velmod_daemon_fixture.h"
#include "velmod/page/status_page.h"
#include "velmod/page/status_problems.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

std::vector<std::string> Kinds(const velmod::StatusSnapshot& s) {
  std::vector<std::string> kinds;
  for (const auto& problem : s.problems) kinds.push_back(problem.kind);
  return kinds;
}

const velmod::Problem* Find(const velmod::StatusSnapshot& s, const std::string& kind) {
  const auto at = std::find_if(s.problems.begin(), s.problems.end(), [&](const auto& p) { return p.kind == kind; });
  return at == s.problems.end() ? nullptr : &*at;
}

// The page is served on velmod's loop: a request is taken after the turn
// with the rest, in the order it came, and its page made then from what
// the daemon holds; the server's own lines go to the log as every other.
TEST_F(VelmodDaemonTest, ThePageIsMadeOnTheLoopFromWhatTheDaemonHolds) {
  StartDaemon();
  ASSERT_TRUE(daemon_->ServeStatusPage({true, "127.0.0.1", 8073}).ok());
  auto reader = env_.ConnectClient("127.0.0.1", 8073);
  Run(10ms);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  reader->Say("GET /metrics HTTP/1.1\r\n\r\n");
  daemon_->Turn();
  const auto metrics = reader->Heard();
  EXPECT_NE(metrics.find("\nvelmod_questions_taken_total 1\n"), std::string::npos)
      << "asked in the turn the question came, after it: shown";
  EXPECT_FALSE(reader->runtime_closed);

  env_.accept_fails = "cannot take a new connection (Too many open files)";
  env_.ConnectClient("127.0.0.1", 8073);
  Run(3s);
  EXPECT_EQ(Logged("the status page: cannot take a new connection (Too many open files); taking none"), 1);
}

// Readers that ask again and again are given the page made last, for a
// short while: however many ask, the loop makes one page a while, and
// none is older than that while.
TEST_F(VelmodDaemonTest, ReadersAskingAgainShareOnePageForAShortWhile) {
  StartDaemon();
  ASSERT_TRUE(daemon_->ServeStatusPage({true, "127.0.0.1", 8073}).ok());
  auto reader = env_.ConnectClient("127.0.0.1", 8073);
  Run(10ms);
  const auto metrics_after = [&](auto wait) {
    reader->Say("GET /metrics HTTP/1.1\r\n\r\n");
    Run(wait);
    return reader->Heard();
  };
  EXPECT_NE(metrics_after(10ms).find("\nvelmod_questions_taken_total 0\n"), std::string::npos);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_NE(metrics_after(10ms).find("\nvelmod_questions_taken_total 0\n"), std::string::npos)
      << "within the while: the page made last";
  Run(velmod_runtime::VelmodDaemon::PageReuse);
  EXPECT_NE(metrics_after(10ms).find("\nvelmod_questions_taken_total 1\n"), std::string::npos)
      << "after it: made anew";
}

// A list's line skipped, a setting no setting is, the engine gone: each on
// top of the page while it lasts, and gone once mended.
TEST_F(VelmodDaemonTest, WhatNeedsTheOperatorIsToldByEachPart) {
  WriteFile(fixture_.station.blocked(), "OZ1SPAM\nnot a call!\n");
  WriteFile(fixture_.station.privacy(), "OZ3GHI hide\nOZ4JKL maybe\n");
  StartDaemon();
  daemon_->SetProblems("unknown settings", velmod::UnknownSettingProblems({"VELMOD_KISS_DEVICE is set, but ..."}));
  Run(1s);
  auto s = daemon_->Snapshot();
  EXPECT_EQ(Kinds(s), (std::vector<std::string>{"unknown_setting", "list_line_no_entry", "list_line_no_entry"}));
  EXPECT_TRUE(velmod::StateOf(s).answering) << velmod::StateOf(s).text;
  ASSERT_NE(Find(s, "list_line_no_entry"), nullptr);
  EXPECT_EQ(s.problems[1].what, fixture_.station.blocked() + " line 2: \"not a call!\" is no pattern of a call sign "
                                "(letters, digits, \"-\", \"*\" and \"?\"): skipped");
  EXPECT_EQ(s.problems[1].about, fixture_.station.blocked() + " line 2");
  EXPECT_EQ(s.problems[2].what.rfind(fixture_.station.privacy() + " line 2: \"OZ4JKL maybe\": ", 0), 0u)
      << s.problems[2].what;
  EXPECT_NE(s.problems[2].todo.find("\"CALL hide\" or \"CALL town\""), std::string::npos);

  // Mended: read again when the file changes, and gone from the page.
  Run(2s);
  WriteFile(fixture_.station.blocked(), "OZ1SPAM\n");
  Run(2s);
  EXPECT_EQ(Kinds(daemon_->Snapshot()), (std::vector<std::string>{"unknown_setting", "list_line_no_entry"}));

  // The engine gone: the station answers no more, and says since when.
  const auto gone_at = env_.WallNow();
  env_.Refuse("127.0.0.1", "8000");
  Engine().closed = true;
  Run(5s);
  s = daemon_->Snapshot();
  const auto* down = Find(s, "link_down");
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->what.rfind("engine is down: ", 0), 0u) << down->what;
  EXPECT_LE(down->since - gone_at, 1s);
  EXPECT_EQ(s.problems.front().kind, "link_down") << "what stops the station first";
  EXPECT_FALSE(velmod::StateOf(s).answering);
  EXPECT_NE(velmod::StatusMetrics(s).find("\nvelmod_problems{kind=\"link_down\"} 1\n"), std::string::npos);
  const auto first = down->since;
  Run(30s);
  EXPECT_EQ(Find(daemon_->Snapshot(), "link_down")->since, first) << "since it began, through every retry";
}

// A station heard on the radio is placed by its distance and bearing, heard
// directly or through a digipeater; one the privacy list names is not.
TEST_F(VelmodDaemonTest, TheStationsHeardArePlacedAroundTheStation) {
  options_.position = aprs::Position{55.0, 10.0, 0};
  WriteFile(fixture_.station.privacy(), "OZ3GHI hide\n");
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", "!5510.00N/01000.00E-"));  // 18.5 km north
  std::string via = Address("OZ5DIG", true);
  via.back() = static_cast<char>(via.back() | 0x80);  // repeated by it
  std::string to = Address("APRS", false), from = Address("OZ2DEF", false);
  Engine().Say(EngineFrame(engine::FrameKind::RawFrame,
                           std::string(1, '\0') + to + from + via + "\x03\xF0" + "!5500.00N/00930.00E-"));
  Engine().Say(Heard("OZ3GHI", "!5520.00N/01020.00E-"));
  Run(1s);
  const auto heard = daemon_->Snapshot().heard_week;
  ASSERT_EQ(heard.size(), 2u);
  const auto& north = heard[0].station == "OZ1ABC" ? heard[0] : heard[1];
  const auto& west = heard[0].station == "OZ1ABC" ? heard[1] : heard[0];
  EXPECT_TRUE(north.direct);
  EXPECT_NEAR(north.km, 18.5, 0.2);
  EXPECT_NEAR(north.bearing, 0, 0.5);
  EXPECT_EQ(west.station, "OZ2DEF");
  EXPECT_FALSE(west.direct) << "through OZ5DIG";
  EXPECT_NEAR(west.bearing, 270, 1);
}

// The events, the counters and the week's questions come back after a
// restart, read from the history the page keeps.
TEST_F(VelmodDaemonTest, WhatThePageShowsSurvivesARestart) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);  // answered from the callbook
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :ack1"));
  Engine().Say(Heard("OZ2DEF", ":OZ9QTH   :?{7"));
  Run(11s);  // saved at most every 10 s
  const auto before = daemon_->Snapshot();
  ASSERT_EQ(before.delivered_total, 1u);
  ASSERT_EQ(before.how_to_ask_total, 1u);
  ASSERT_GE(before.events.size(), 4u);
  daemon_.reset();
  StartDaemon();
  const auto after = daemon_->Snapshot();
  EXPECT_EQ(after.delivered_total, 1u);
  EXPECT_EQ(after.answered_total, before.answered_total);
  EXPECT_EQ(after.taken_total, before.taken_total);
  EXPECT_EQ(after.how_to_ask_total, 1u);
  ASSERT_EQ(after.events.size(), before.events.size());
  EXPECT_EQ(after.events.front().sender, before.events.front().sender);
  EXPECT_EQ(after.events.back().heard, "oz7xyz");
  std::uint64_t answered = 0, acks = 0;
  for (const auto& hour : after.week_hours) {
    answered += hour.outcomes[static_cast<int>(velmod::Outcome::Answered)];
    acks += hour.acks;
  }
  EXPECT_EQ(answered, 1u);
  EXPECT_EQ(acks, 2u) << "the question's and the how-to-ask's";
}

}  // namespace
