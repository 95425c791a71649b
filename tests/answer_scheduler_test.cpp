// When each taken question is looked up: in turn by sender, one at a time
// on each link until its first copies are out, tried again within bounds
// when its answer could not go out, waiting for its link, given up when
// asked of another call, and the bound on all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/listener_fixture.h"

namespace {

using namespace velmod;
using testing_support::Call;
class AnswerSchedulerTest : public testing_support::ListenerTest {};

TEST_F(AnswerSchedulerTest, QueueIsServedInTurnBySender) {
  Hear("OZ1AAA", ":OZ9QTH   :oz1fi{1", t0);  // looked up at once
  for (int i = 1; i <= 3; ++i) Hear("OZ1AAA", ":OZ9QTH   :oz1a" + std::to_string(i) + "{a" + std::to_string(i), t0);
  Hear("OZ2BBB", ":OZ9QTH   :oz1b1{1", t0);
  Hear("OZ3CCC", ":OZ9QTH   :oz1c1{1", t0);
  Hear("OZ2BBB", ":OZ9QTH   :oz1b2{2", t0);
  EXPECT_EQ(daemon.started.size(), 1u) << "the link's next waits for the first copies of the one before";
  for (int i = 0; i < 7; ++i) Answered(t0);
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ1AAA oz1fi", "OZ1AAA oz1a1", "OZ2BBB oz1b1", "OZ3CCC oz1c1",
                                                       "OZ1AAA oz1a2", "OZ2BBB oz1b2", "OZ1AAA oz1a3"}));
  EXPECT_TRUE(daemon.settled.empty()) << "settled by the answer half, once its log line is written";
}

// A stop gives nothing up: what was acknowledged stays kept, for the next
// velmod to answer, and so does the question whose answer could not go
// out.
TEST_F(AnswerSchedulerTest, ShutdownKeepsWhatWaitsAndHearsNoMore) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  Hear("OZ1ABC", ":OZ9QTH   :oz1bb{2", t0);
  listener.Shutdown();
  daemon.Carry(scheduler.Shutdown(), t0);
  EXPECT_TRUE(daemon.events.empty()) << "nothing given up";
  EXPECT_TRUE(Reported("1 question acknowledged and not answered yet: kept for velmod's next start"));
  Hear("OZ1ABC", ":OZ9QTH   :oz1cc{3", t0);
  NotOut(t0);
  EXPECT_TRUE(Reported("question from OZ1ABC oz1aa not answered yet: its answer could not go out: the link is down; "
                       "kept for velmod's next start"));
  EXPECT_EQ(daemon.started.size(), 1u);
  EXPECT_FALSE(daemon.running);
  EXPECT_TRUE(daemon.settled.empty()) << "both stay kept";
  EXPECT_EQ(daemon.kept, (std::vector<std::string>{"OZ1ABC oz1aa", "OZ1ABC oz1bb"}));
}

// A lookup that failed is said and settled, not tried again, and the
// queue moves on.
TEST_F(AnswerSchedulerTest, ALookupThatFailedIsNotTriedAgainAndTheQueueMovesOn) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  Hear("OZ2DEF", ":OZ9QTH   :oz1bb{2", t0);
  LookupFailed(t0);
  EXPECT_EQ(daemon.events, std::vector<std::string>{"OZ1ABC lookup failed"});
  EXPECT_TRUE(Reported("question from OZ1ABC oz1aa not answered: rcommand/qth.dat: cannot read"));
  EXPECT_EQ(daemon.settled, std::vector<std::string>{"OZ1ABC oz1aa"});
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ1ABC oz1aa", "OZ2DEF oz1bb"}));
  Answered(t0);
  Tick(t0 + std::chrono::minutes(1));
  EXPECT_EQ(daemon.started.size(), 2u) << "not tried again";
}

// An answer that did not go out is looked up again when the engine is
// back, within its bounds, and never counted as answered until it is.
TEST_F(AnswerSchedulerTest, AnswersThatDidNotGoOutAreTriedAgainWhenTheEngineIsBack) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  daemon.link_down[EngineLink()] = "the link is down";
  NotOut(t0 + std::chrono::seconds(2));
  Tick(t0 + std::chrono::minutes(1));
  EXPECT_EQ(daemon.started.size(), 1u) << "nothing is looked up while the engine is down";
  EXPECT_EQ(scheduler.waiting(), 1u);
  daemon.link_down[EngineLink()].clear();
  LinkBack(EngineLink(), t0 + std::chrono::minutes(2));
  EXPECT_EQ(daemon.started.size(), 2u) << "the engine is back: looked up again at once";
  EXPECT_TRUE(Reported("looking up OZ1ABC oz1aa (attempt 2)"));
  Answered(t0 + std::chrono::minutes(2));
  EXPECT_EQ(daemon.events, std::vector<std::string>{"OZ1ABC not answered yet, will retry"});
}

TEST_F(AnswerSchedulerTest, RetriesAreBoundedInNumberAndAge) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  auto now = t0;
  for (int attempt = 1; attempt <= MaxAnswerAttempts; ++attempt) {
    ASSERT_TRUE(daemon.running) << attempt;
    NotOut(now);
    now += std::chrono::seconds(100);
    Tick(now);
  }
  EXPECT_EQ(daemon.started.size(), static_cast<std::size_t>(MaxAnswerAttempts));
  EXPECT_EQ(daemon.events.back(), "OZ1ABC given up, not answered");
  EXPECT_EQ(scheduler.waiting(), 0u);

  Hear("OZ2DEF", ":OZ9QTH   :oz1bb{1", now);
  NotOut(now);
  Tick(now + MaxAnswerAge);
  EXPECT_EQ(daemon.events.back(), "OZ2DEF given up, not answered") << "too old to answer";
}

TEST_F(AnswerSchedulerTest, AQuestionIsAnsweredOnlyFromTheCallItWasAskedOf) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  Hear("OZ2DEF", ":OZ9QTH   :oz1bb{2", t0);
  station.call_sign = Call("OZ9NEW");
  Answered(t0);
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC oz1aa"});
  EXPECT_EQ(daemon.events.back(), "OZ2DEF given up, not answered");
}

// A taken question waits for its own link; the other link's questions go
// on, each link answering one question at a time.
TEST_F(AnswerSchedulerTest, QuestionsWaitForTheirOwnLinkAndAreGivenUpWhenItStaysDown) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  FromAprsIs("OZ2DEF", ":OZ9QTH   :oz1bb{1", t0);
  FromAprsIs("OZ3GHI", ":OZ9QTH   :oz1cc{1", t0);
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ1ABC oz1aa", "OZ2DEF oz1bb"})) << "one on each link at once";
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  Hear("OZ4JKL", ":OZ9QTH   :oz1dd{1", t0);
  Answered(t0 + std::chrono::seconds(1));  // the radio's
  Answered(t0 + std::chrono::seconds(1));  // APRS-IS's, gone before its link went
  EXPECT_EQ(daemon.started.back(), "OZ4JKL oz1dd") << "the radio's next; APRS-IS's waits for it";
  Answered(t0 + std::chrono::seconds(2));
  daemon.link_down[AprsIsLink].clear();
  LinkBack(AprsIsLink, t0 + std::chrono::seconds(3));
  EXPECT_EQ(daemon.started.back(), "OZ3GHI oz1cc");
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  NotOut(t0 + std::chrono::seconds(4));
  Tick(t0 + MaxAnswerAge);
  EXPECT_EQ(daemon.events.back(), "OZ3GHI given up, not answered");
  EXPECT_EQ(scheduler.waiting(), 0u);
}

// Every question taken and not answered counts against the bound: the
// one being answered, those waiting their turn, and those waiting for
// their link to come back.
TEST_F(AnswerSchedulerTest, QuestionsWaitingForTheirLinkCountAgainstTheBound) {
  for (int i = 0; i < 50; ++i) FromAprsIs("OZ" + std::to_string(i) + "A", ":OZ9QTH   :oz1kk{1", t0);
  EXPECT_EQ(daemon.sent.size(), 50u);
  // The server flaps: the answer being made could not go out.
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  NotOut(t0);
  daemon.link_down[AprsIsLink].clear();
  LinkBack(AprsIsLink, t0 + std::chrono::seconds(1));
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  NotOut(t0 + std::chrono::seconds(1));
  daemon.link_down[AprsIsLink].clear();
  LinkBack(AprsIsLink, t0 + std::chrono::seconds(2));
  FromAprsIs("OZ1ZZ", ":OZ9QTH   :oz1la{9", t0 + std::chrono::seconds(2));
  EXPECT_EQ(daemon.sent.size(), 50u) << "still full";
  EXPECT_EQ(daemon.not_taken.back(), NotTakenReason::QueueFull);
}

}  // namespace
