// When velmo runs for each taken question: in turn by sender, one at a
// time, retried within bounds when its answer did not go out, waiting for
// its link, given up when asked of another call, and the bound on all of
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/listener_fixture.h"

namespace {

using namespace velmod;
using testing_support::Call;
class AnswerSchedulerTest : public testing_support::ListenerTest {};

TEST_F(AnswerSchedulerTest, QueueIsServedInTurnBySender) {
  Hear("OZ1AAA", ":OZ9QTH   :oz1fi{1", t0);  // starts at once
  for (int i = 1; i <= 3; ++i) Hear("OZ1AAA", ":OZ9QTH   :oz1a" + std::to_string(i) + "{a" + std::to_string(i), t0);
  Hear("OZ2BBB", ":OZ9QTH   :oz1b1{1", t0);
  Hear("OZ3CCC", ":OZ9QTH   :oz1c1{1", t0);
  Hear("OZ2BBB", ":OZ9QTH   :oz1b2{2", t0);
  for (int i = 0; i < 7; ++i) Answered(t0);
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ1AAA oz1fi", "OZ1AAA oz1a1", "OZ2BBB oz1b1", "OZ3CCC oz1c1",
                                                       "OZ1AAA oz1a2", "OZ2BBB oz1b2", "OZ1AAA oz1a3"}));
}

// A stop gives nothing up: what was acknowledged stays kept, for the next
// velmod to answer, and so does the running question whose velmo could not
// get its answer out.
TEST_F(AnswerSchedulerTest, ShutdownKeepsWhatWaitsAndHearsNoMore) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  Hear("OZ1ABC", ":OZ9QTH   :oz1bb{2", t0);
  listener.Shutdown();
  daemon.Carry(scheduler.Shutdown(), t0);
  EXPECT_TRUE(daemon.events.empty()) << "nothing given up";
  EXPECT_TRUE(Reported("1 question acknowledged and not answered yet: kept for velmod's next start"));
  Hear("OZ1ABC", ":OZ9QTH   :oz1cc{3", t0);
  Ended(VelmoEnding::Exited(VelmoExitNotSent), t0);
  EXPECT_EQ(daemon.started.size(), 1u);
  EXPECT_FALSE(daemon.VelmoRunning());
  EXPECT_TRUE(daemon.settled.empty()) << "both stay kept";
  EXPECT_EQ(daemon.kept, (std::vector<std::string>{"OZ1ABC oz1aa", "OZ1ABC oz1bb"}));
}

TEST_F(AnswerSchedulerTest, AVelmoThatCannotStartIsKeptForARetryAndTheQueueMovesOn) {
  daemon.failing_starts = 1;
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  EXPECT_FALSE(daemon.VelmoRunning());
  EXPECT_TRUE(Reported("velmo could not be started for OZ1ABC oz1aa"));
  EXPECT_EQ(daemon.events, std::vector<std::string>{"OZ1ABC not answered yet, will retry"});
  Hear("OZ2DEF", ":OZ9QTH   :oz1bb{2", t0);
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ2DEF oz1bb"});
  Answered(t0 + std::chrono::seconds(1));
  Tick(t0 + std::chrono::seconds(5));
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ2DEF oz1bb", "OZ1ABC oz1aa"})) << "the retry came due";
  EXPECT_EQ(daemon.sent.size(), 2u) << "acknowledged once, when taken";
}

// An answer that did not go out is run again when the engine is back, within
// its bounds, and never counted as answered until it is.
TEST_F(AnswerSchedulerTest, AnswersThatDidNotGoOutAreRunAgainWhenTheEngineIsBack) {
  const auto not_sent = VelmoEnding::Exited(VelmoExitNotSent);
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  daemon.link_down[EngineLink()] = "the link is down";
  Ended(not_sent, t0 + std::chrono::seconds(2));
  Tick(t0 + std::chrono::minutes(1));
  EXPECT_EQ(daemon.started.size(), 1u) << "nothing runs while the engine is down";
  EXPECT_EQ(scheduler.waiting(), 1u);
  daemon.link_down[EngineLink()].clear();
  LinkBack(EngineLink(), t0 + std::chrono::minutes(2));
  EXPECT_EQ(daemon.started.size(), 2u) << "the engine is back: run again at once";
  Answered(t0 + std::chrono::minutes(2));
  EXPECT_EQ(daemon.events, (std::vector<std::string>{"OZ1ABC not answered yet, will retry", "OZ1ABC answered"}));
}

TEST_F(AnswerSchedulerTest, RetriesAreBoundedInNumberAndAge) {
  const auto not_sent = VelmoEnding::Exited(VelmoExitNotSent);
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  auto now = t0;
  for (int attempt = 1; attempt <= MaxAnswerAttempts; ++attempt) {
    ASSERT_TRUE(daemon.VelmoRunning()) << attempt;
    Ended(not_sent, now);
    now += std::chrono::seconds(100);
    Tick(now);
  }
  EXPECT_EQ(daemon.started.size(), static_cast<std::size_t>(MaxAnswerAttempts));
  EXPECT_EQ(daemon.events.back(), "OZ1ABC given up, not answered");
  EXPECT_EQ(scheduler.waiting(), 0u);

  Hear("OZ2DEF", ":OZ9QTH   :oz1bb{1", now);
  Ended(VelmoEnding::CouldNotStart("No such file or directory"), now);
  Tick(now + MaxAnswerAge);
  EXPECT_EQ(daemon.events.back(), "OZ2DEF given up, not answered") << "too old to answer";
  // A velmo that failed on its own (a file problem) is not run again.
  Hear("OZ3GHI", ":OZ9QTH   :oz1cc{1", now);
  Ended(VelmoEnding::Exited(1), now);
  EXPECT_EQ(daemon.events.back(), "OZ3GHI velmo failed");
}

TEST_F(AnswerSchedulerTest, AQuestionIsAnsweredOnlyFromTheCallItWasAskedOf) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  Hear("OZ2DEF", ":OZ9QTH   :oz1bb{2", t0);
  station.call_sign = Call("OZ9NEW");
  Answered(t0);
  EXPECT_EQ(daemon.started, std::vector<std::string>{"OZ1ABC oz1aa"});
  EXPECT_EQ(daemon.events.back(), "OZ2DEF given up, not answered");
}

// A taken question waits for its own link; the other link's questions go on.
TEST_F(AnswerSchedulerTest, QuestionsWaitForTheirOwnLinkAndAreGivenUpWhenItStaysDown) {
  Hear("OZ1ABC", ":OZ9QTH   :oz1aa{1", t0);
  FromAprsIs("OZ2DEF", ":OZ9QTH   :oz1bb{1", t0);
  FromAprsIs("OZ3GHI", ":OZ9QTH   :oz1cc{1", t0);
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  Hear("OZ4JKL", ":OZ9QTH   :oz1dd{1", t0);
  Answered(t0 + std::chrono::seconds(1));
  EXPECT_EQ(daemon.started, (std::vector<std::string>{"OZ1ABC oz1aa", "OZ4JKL oz1dd"}));
  Answered(t0 + std::chrono::seconds(2));
  daemon.link_down[AprsIsLink].clear();
  LinkBack(AprsIsLink, t0 + std::chrono::seconds(3));
  EXPECT_EQ(daemon.started.back(), "OZ2DEF oz1bb");
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  Answered(t0 + std::chrono::seconds(4));
  Tick(t0 + MaxAnswerAge);
  EXPECT_EQ(daemon.events.back(), "OZ3GHI given up, not answered");
  EXPECT_EQ(scheduler.waiting(), 0u);
}

// Every question taken and not answered counts against the bound: the
// one running, those waiting their turn, and those waiting for their link
// to come back.
TEST_F(AnswerSchedulerTest, QuestionsWaitingForTheirLinkCountAgainstTheBound) {
  for (int i = 0; i < 50; ++i) FromAprsIs("OZ" + std::to_string(i) + "A", ":OZ9QTH   :oz1kk{1", t0);
  EXPECT_EQ(daemon.sent.size(), 50u);
  // The server flaps: the running velmo's answer did not go out.
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  Ended(VelmoEnding::Exited(VelmoExitNotSent), t0);
  daemon.link_down[AprsIsLink].clear();
  LinkBack(AprsIsLink, t0 + std::chrono::seconds(1));
  daemon.link_down[AprsIsLink] = "APRS-IS link lost";
  Ended(VelmoEnding::Exited(VelmoExitNotSent), t0 + std::chrono::seconds(1));
  daemon.link_down[AprsIsLink].clear();
  LinkBack(AprsIsLink, t0 + std::chrono::seconds(2));
  FromAprsIs("OZ1ZZ", ":OZ9QTH   :oz1la{9", t0 + std::chrono::seconds(2));
  EXPECT_EQ(daemon.sent.size(), 50u) << "still full";
  EXPECT_EQ(daemon.not_taken.back(), NotTakenReason::QueueFull);
}

}  // namespace
