// What the askers say back about an answer, as clients say it, and what
// velmod does with parts it can no longer deliver: velmod whole, in
// simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/velmod_daemon_fixture.h"
#include "velmod/questions/kept_questions.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

class DeliveryTest : public VelmodDaemonTest {
 protected:
  // OZ1ABC asks (its message {question}) and is answered, both copies;
  // the frames on the air so far read.
  void Answered(const std::string& question = "7") {
    Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{" + question));
    Run(6s);
    Engine().Heard();
  }
  // The copies of answer {number} to OZ1ABC on the air since the last look.
  int AnswersOnTheAir(const std::string& number = "1") {
    int count = 0;
    for (const auto& frame : Frames(Engine().Heard())) count += frame.ends_with("Odense C{" + number);
    return count;
  }
};

// Acks and rejects as clients send them: "ack1 " with its padding settles
// the part, and "rej1" ends it (refused: not sent again).
TEST_F(DeliveryTest, AnAckWithItsPaddingSettlesAndARejectEndsThePart) {
  StartDaemon();
  Answered();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :ack1 "));
  Run(10min);
  EXPECT_EQ(AnswersOnTheAir(), 0);
  EXPECT_EQ(daemon_->Snapshot().delivered_total, 1u);
  EXPECT_EQ(daemon_->Snapshot().taken_total, 1u) << "an ack is never taken for a question";
  EXPECT_EQ(env_.aside_done, 1);

  Answered("8");  // its answer {5}: the first took 1 to 4
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :rej5"));
  Run(10min);
  EXPECT_EQ(AnswersOnTheAir("5"), 0) << "refused: never sent again";
  const auto snapshot = daemon_->Snapshot();
  EXPECT_EQ(snapshot.refused_total, 1u);
  EXPECT_EQ(snapshot.awaiting_ack, 0u);
  EXPECT_EQ(Logged("the answer {5} to OZ1ABC refused: {5} rejected"), 1);
}

// Every message to an asker takes its number from the asker's own
// sequence: a "?" answer and a lookup answer never share one.
TEST_F(DeliveryTest, HowToAskAndAnswersNumberFromOneSequencePerAsker) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :?{1"));
  Run(4s);
  const auto frames = Frames(Engine().Heard());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[1].ends_with("{1")) << frames[1];
  Engine().Say(Heard("OZ2DEF", ":OZ9QTH   :?{1"));
  Run(4s);
  EXPECT_TRUE(Frames(Engine().Heard()).at(1).ends_with("{1")) << "another asker's sequence starts on its own";
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{2"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()).back(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{2"))
      << "the asker's next number, not its first again";
}

// The station's call changed while answers await acks: the askers' acks
// to the old call still settle them.
TEST_F(DeliveryTest, AcksToTheCallBeforeTheSettingsChangedStillSettle) {
  StartDaemon();
  Answered();
  WriteFile(fixture_.station.settings(), "OZ9NEW\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n");
  Run(2s);
  ASSERT_EQ(daemon_->Snapshot().station_call, "OZ9NEW");
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :ack1"));
  Run(10min);
  EXPECT_EQ(AnswersOnTheAir(), 0);
  EXPECT_EQ(daemon_->Snapshot().delivered_total, 1u);
}

// A restart after a long stop: a part whose resends all fell due while
// velmod was down is given up at once, counted and said once; one still
// within its schedule goes on.
TEST_F(DeliveryTest, APartWhoseScheduleEndedWhileVelmodWasDownIsGivenUp) {
  const auto line = [&](const std::string& to, std::chrono::seconds ago) {
    return "part " + velmod::UtcText(env_.WallNow() - ago) + " 0 radio OZ9QTH APRS,WIDE2-2 " + to + " 1 :" +
           aprs::PaddedAddressee(to) + ":answer{1\n";
  };
  WriteFile(fixture_.station.velmod_answers(), line("OZ1ABC", 9min) + line("OZ2DEF", 9min) + line("OZ3GHI", 40s));
  StartDaemon();
  Run(10min);
  const auto snapshot = daemon_->Snapshot();
  EXPECT_EQ(Logged("2 answer parts given up (not confirmed): their resends all fell due while velmod was down"), 1);
  int old = 0, fresh = 0;
  for (const auto& frame : Frames(Engine().Heard())) {
    old += frame.find(":OZ1ABC   :") != std::string::npos || frame.find(":OZ2DEF   :") != std::string::npos;
    fresh += frame.find(":OZ3GHI   :answer") != std::string::npos;
  }
  EXPECT_EQ(old, 0) << "nothing stale on the air";
  EXPECT_EQ(fresh, 3) << "the one within its schedule: its three resends";
  EXPECT_EQ(snapshot.not_confirmed_total, 3u);
}

// A part awaited on a TNC that is no longer configured is given up, said once.
TEST_F(DeliveryTest, APartForALinkNoLongerConfiguredIsGivenUp) {
  WriteFile(fixture_.station.velmod_answers(), "part " + velmod::UtcText(env_.WallNow() - 5s) +
                                                   " 0 radio3 OZ9QTH APRS,WIDE2-2 OZ1ABC 1 :OZ1ABC   :answer{1\n");
  StartDaemon();
  Run(2min);
  EXPECT_EQ(Logged("the answer {1} to OZ1ABC not confirmed: {1} given up: velmod no longer has its link, TNC 3"), 1);
  EXPECT_EQ(daemon_->Snapshot().awaiting_ack, 0u);
  Run(10min);
  EXPECT_EQ(Logged("to OZ1ABC not confirmed"), 1);
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// A stop while a reply waits for its turn on the channel (3 s behind the
// answer's first copy) and the answer's second copy is held: both go out
// before velmod ends.
TEST_F(VelmodDaemonTest, AStopLetsOutTheCopiesWaitingForTheirTurn) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1") + Heard("OZ2DEF", ":OZ9QTH   :?{1"));
  Run(10ms);
  env_.Raise(SIGTERM);
  Run(10ms);
  EXPECT_TRUE(daemon_->Turn()) << "still running: what waits goes first";
  Run(8s);
  const auto frames = Frames(Engine().Heard());
  EXPECT_EQ(std::count(frames.begin(), frames.end(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{1")), 2);
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const std::string& f) { return f.find("OZ2DEF   :QTH") != std::string::npos; }), 1);
  EXPECT_FALSE(daemon_->Turn()) << "then stopped";
}

}  // namespace
