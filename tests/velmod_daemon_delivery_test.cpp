// What the askers say back about an answer, as clients say it, and what
// velmod does with parts it can no longer deliver: velmod whole, in
// simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/velmod_daemon_fixture.h"
#include "velmod/kept_questions.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

class DeliveryTest : public VelmodDaemonTest {
 protected:
  // OZ1ABC asks (its message {question}) and velmo answers with message
  // {1}; the frames on the air so far read.
  void Answered(const std::string& question = "7") {
    Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{" + question));
    Run(10ms);
    VelmoAnswers("OZ1ABC", "OZ7XYZ-Jens-Odense C{1");
    Run(10ms);
    VelmoEnds(0);
    Engine().Heard();
  }
  int AnswersOnTheAir() {
    int count = 0;
    for (const auto& frame : Frames(Engine().Heard())) count += frame.find("Odense C{1") != std::string::npos;
    return count;
  }
  std::string VelmoNumber(std::size_t run) {
    const auto& environment = env_.children.at(run)->launch.environment;
    const auto found = std::find_if(environment.begin(), environment.end(),
                                    [](const std::string& e) { return e.starts_with("VELMO_MESSAGE_NUMBER="); });
    return found == environment.end() ? "" : found->substr(found->find('=') + 1);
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
  EXPECT_EQ(env_.children.size(), 1u);

  Answered("8");
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :rej1"));
  Run(10min);
  EXPECT_EQ(AnswersOnTheAir(), 0) << "refused: never sent again";
  const auto snapshot = daemon_->Snapshot();
  EXPECT_EQ(snapshot.refused_total, 1u);
  EXPECT_EQ(snapshot.awaiting_ack, 0u);
  EXPECT_EQ(Logged("the answer {1} to OZ1ABC refused: {1} rejected"), 1);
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
  EXPECT_EQ(VelmoNumber(0), "2") << "the asker's next number, not its first again";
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

// The parts of one answer go on the air only once velmo has handed over all
// of them, each kept before velmo hears it passed: velmod killed after the
// first part leaves nothing half sent, and the next velmod finishes what
// its velmo logged, or writes the log line it owed.
TEST_F(VelmodDaemonTest, AnAnswerGoesOutWholeAndItsLogLineIsWrittenOnce) {
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  const std::string part1 = ":OZ1ABC   :1/2 OZ7XYZ - Jens Hansen{1", part2 = ":OZ1ABC   :2/2 5000 Odense C{2";
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz u{7"));
  Run(10ms);
  Engine().Heard();
  Velmo().peer->Say(engine::RegisterFrame("OZ9QTH"));
  Velmo().peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, part1));
  Run(10ms);
  EXPECT_TRUE(Frames(Engine().Heard()).empty()) << "the first part waits for the second";
  EXPECT_NE(ReadFile(fixture_.station.velmod_answers()).find("unsent "), std::string::npos)
      << "kept before velmo heard it passed";
  Velmo().peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, part2));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2:" + part1});
  daemon_.reset();  // killed the moment the first copy reached the engine; velmo with it

  StartDaemon();
  Run(5s);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2:" + part2})
      << "the next velmod sends what the last one began";
  Run(65s);
  const std::string log = ReadFile(fixture_.station.log());
  EXPECT_TRUE(log.ends_with(" OZ1ABC   OZ7XYZ - Jens Hansen 5000 Odense C\r\n")) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(env_.children.size(), 1u) << "not answered again";
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// The askers' numbers are read whole, however many askers the file holds
// (the most recent last): an asker never starts again at {1}.
TEST_F(VelmodDaemonTest, TheAskersNumbersAreReadWholeFromALargeFile) {
  std::string numbers = "# velmod: the next message number of the answers to each asker\n";
  for (int i = 0; numbers.size() < 300 * 1024; ++i) numbers += "OZ" + std::to_string(i % 10) + "X" + std::to_string(i) + " 5\n";
  numbers += "OZ1ABC 41\n";
  WriteFile(fixture_.station.velmod_numbers(), numbers);
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  const auto& environment = Velmo().launch.environment;
  EXPECT_NE(std::find(environment.begin(), environment.end(), "VELMO_MESSAGE_NUMBER=41"), environment.end());
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// A stop right after velmo ended: its second copy, still waiting for its
// turn on the channel (3 s behind the first), goes out before velmod ends.
TEST_F(VelmodDaemonTest, AStopLetsOutTheCopiesWaitingForTheirTurn) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  Engine().Heard();
  VelmoAnswers("OZ1ABC", "OZ7XYZ-Jens-Odense C{1", 1s);
  Run(10ms);
  VelmoEnds(0);
  env_.Raise(SIGTERM);
  Run(5s);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>(2, "V OZ9QTH>APRS,WIDE2-2::OZ1ABC   :OZ7XYZ-Jens-Odense C{1"));
  EXPECT_FALSE(daemon_->Turn()) << "then stopped";
}

}  // namespace
