// velmod as a whole on a simulated Env: a packet engine and an APRS-IS
// server played by the test, velmo played by the test through the stream
// velmod hands it, and time moved on in simulation, so that minutes of
// timers (the velmo time limit, the 31 s APRS-IS twin, retries) run in
// milliseconds.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "aprs/ax25_frame.h"
#include "engine/kiss_frame.h"
#include "tests/velmod_daemon_fixture.h"
#include "velmod/exit_status.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

TEST_F(VelmodDaemonTest, AQuestionHeardIsAcknowledgedAndVelmosAnswerGoesOnTheAir) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC-7", ":OZ9QTH   :oz7xyz u{12"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :ack12"});
  ASSERT_EQ(env_.children.size(), 1u);
  EXPECT_EQ(Velmo().launch.handed_fd, 3);

  VelmoAnswers("OZ1ABC-7", "OZ7XYZ - Jens Hansen{5");
  Run(10ms);
  EXPECT_EQ(Frames(Velmo().peer->Heard()),
            (std::vector<std::string>{"X OZ9QTH:\1", "V OZ9QTH:\1", "V OZ9QTH:\1"}))
      << "registered, and each copy answered: passed on";
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>(2, "V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :OZ7XYZ - Jens Hansen{5"));
  VelmoEnds(0);
  EXPECT_EQ(Logged("velmo for OZ1ABC-7 oz7xyz ended with status 0"), 1);
  EXPECT_EQ(Logged("the answer to OZ1ABC-7: \"OZ7XYZ - Jens Hansen\""), 1) << "one line for the answer";
  EXPECT_EQ(daemon_->Snapshot().answered_total, 1u);
}

// Whatever a program on the other end of velmo's stream sends, nothing
// but the two copies of the answer to the asker, from the station,
// through its path, goes on the air; the rest is said once.
TEST_F(VelmodDaemonTest, OnlyTheAnswerToTheAskerPassesAndRefusalsAreSaidOnce) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  Engine().Heard();
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  auto& velmo = *Velmo().peer;
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ1ABC   :before registering{1"));
  velmo.Say(engine::RegisterFrame("OZ9XXX"));
  velmo.Say(engine::RegisterFrame("OZ9QTH"));
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9XXX", path, ":OZ1ABC   :from another call{1"));
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", {"APRS", {"WIDE7-7", "OZ5BAD"}}, ":OZ1ABC   :another path{1"));
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ5XYZ   :to someone else{1"));
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, "!5520.00N/01020.00E-no message"));
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ1ABC   :the answer{1"));
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ1ABC   :a different second copy{1"));
  velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ1ABC   :the answer{1"));
  for (int i = 0; i < 100; ++i) velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ1ABC   :the answer{1"));
  Run(10ms);
  Run(4s);  // the second copy in its turn
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>(2, "V OZ9QTH>APRS,WIDE2-2::OZ1ABC   :the answer{1"));
  EXPECT_EQ(Logged("velmo's stream:"), 2) << "the refused registration, and the first refused frame";
  EXPECT_EQ(Logged("registration of OZ9XXX refused"), 1);
}

// A velmo that runs past its time limit is asked to stop, then killed; it
// is not run again.
TEST_F(VelmodDaemonTest, AVelmoPastItsTimeLimitIsStoppedThenKilled) {
  options_.limits.velmo_time_limit = velmod::VelmoTimeLimit(3000, 5000);  // 53 s
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(52s);
  EXPECT_EQ(Velmo().stop_requests, 0);
  Run(1s);
  EXPECT_EQ(Velmo().stop_requests, 1);
  Run(4s);
  EXPECT_EQ(Velmo().kills, 0);
  Run(1s);
  EXPECT_EQ(Velmo().kills, 1);
  VelmoEnds(velmod::VelmoExitNotSent);
  Run(1min);
  EXPECT_EQ(env_.children.size(), 1u) << "not run again";
  EXPECT_EQ(daemon_->Snapshot().stopped_total, 1u);
}

// The engine closes while velmo runs: velmo's stream is closed (its next
// send fails, it logs nothing and ends 4), and the question is run again
// once the engine is back.
TEST_F(VelmodDaemonTest, AnAnswerThatDidNotGoOutIsRunAgainWhenTheEngineIsBack) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  Engine().closed = true;
  Run(10ms);
  EXPECT_TRUE(Velmo().peer->runtime_closed) << "velmo's stream closed with the link";
  VelmoEnds(velmod::VelmoExitNotSent);
  EXPECT_EQ(daemon_->Snapshot().retries_total, 1u);
  Run(2s);  // reconnected after the backoff
  Engine().Say(EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
  Run(10s);
  ASSERT_EQ(env_.children.size(), 2u) << "run again once the link stands";
  VelmoAnswers("OZ1ABC", "answer{2");
  Run(10ms);
  VelmoEnds(0);
  EXPECT_EQ(daemon_->Snapshot().answered_total, 1u);
}

// APRS-IS drops a copy identical to one it passed within 30 s: velmod holds
// the second copy 31 s, and drops it when the asker acknowledges first.
TEST_F(VelmodDaemonTest, AnAprsIsAnswersSecondCopyIsHeldUnlessAcknowledged) {
  options_.engine_use = velmod_runtime::VelmodOptions::EngineUse::Never;
  options_.aprs_is = {true, "aprs.example", "14580", 13023, ""};
  env_.Listen("aprs.example", "14580");
  StartDaemon();
  auto& server = *env_.LastAccepted("aprs.example", "14580");
  server.Say("# logresp OZ9QTH verified, server T2TEST\r\nOZ1ABC>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :oz7xyz{7\r\n");
  Run(10ms);
  EXPECT_NE(server.Heard().find("OZ9QTH>APZVLM,TCPIP*::OZ1ABC   :ack7\r\n"), std::string::npos);
  EXPECT_NE(std::find(Velmo().launch.environment.begin(), Velmo().launch.environment.end(), "VELMO_RESEND_DELAY_MS=0"),
            Velmo().launch.environment.end());
  VelmoAnswers("OZ1ABC", "answer{3", 0s);
  Run(10ms);
  VelmoEnds(0);
  EXPECT_EQ(server.Heard(), "OZ9QTH>APZVLM,TCPIP*::OZ1ABC   :answer{3\r\n");
  Run(30s);
  EXPECT_EQ(server.Heard(), "") << "held";
  Run(1s);
  EXPECT_EQ(server.Heard(), "OZ9QTH>APZVLM,TCPIP*::OZ1ABC   :answer{3\r\n") << "31 s after the first";
  server.Say("OZ1ABC>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :ack3\r\n");  // delivered: no resend

  server.Say("OZ2DEF>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :oz7xyz{8\r\n");
  Run(10ms);
  VelmoAnswers("OZ2DEF", "answer{4", 0s);
  Run(10ms);
  VelmoEnds(0);
  server.Heard();
  server.Say("OZ2DEF>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :ack4\r\n");
  Run(40s);
  EXPECT_EQ(server.Heard(), "") << "acknowledged: the second copy is not needed";
}

TEST_F(VelmodDaemonTest, SigtermLetsTheRunningVelmoFinish) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1") + Heard("OZ2DEF", ":OZ9QTH   :oz2kb{1"));
  Run(10ms);
  env_.Raise(SIGTERM);
  Run(10ms);
  EXPECT_TRUE(daemon_->Turn()) << "still running: velmo has not ended";
  EXPECT_EQ(Logged("stopping on Terminated; letting the running velmo finish"), 1);
  VelmoAnswers("OZ1ABC", "OZ7XYZ - Jens{2");
  Run(10ms);
  VelmoEnds(0);
  EXPECT_FALSE(daemon_->Turn());
  EXPECT_EQ(daemon_->status(), velmod::ExitStopped);
  EXPECT_EQ(env_.children.size(), 1u) << "the waiting question was not started";
  EXPECT_EQ(Logged("1 question acknowledged and not answered yet: kept for velmod's next start"), 1);

  // Started again, velmod answers what it kept, with no second ack, once.
  daemon_.reset();
  StartDaemon();
  Run(10ms);
  ASSERT_EQ(env_.children.size(), 2u);
  EXPECT_EQ(Velmo().launch.arguments.back(), "oz2kb");
  Engine().Heard();
  VelmoAnswers("OZ2DEF", "OZ2KB - Karl{7");
  Run(10ms);
  VelmoEnds(0);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>(2, "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :OZ2KB - Karl{7"))
      << "no ack again: it went out before the stop";
  daemon_.reset();
  StartDaemon();
  Run(1s);
  EXPECT_EQ(env_.children.size(), 2u) << "nothing is kept once answered";
}

// A crash (nothing more written) at any moment: a question whose answer
// was not passed on yet is answered by the next velmod; one whose first
// copy was passed on is never answered a second time, and that is said.
TEST_F(VelmodDaemonTest, AfterACrashKeptQuestionsAreAnsweredOnceAndNeverTwice) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1") + Heard("OZ2DEF", ":OZ9QTH   :oz2kb{1"));
  Run(10ms);
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  Velmo().peer->Say(engine::RegisterFrame("OZ9QTH"));
  Velmo().peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ1ABC   :OZ7XYZ - Jens{3"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()).size(), 3u) << "two acks and the answer's first copy";
  daemon_.reset();  // killed: nothing of velmod runs on, velmo neither

  StartDaemon();
  Run(10ms);
  EXPECT_EQ(env_.children.size(), 1u) << "no velmo runs while the answer's log line may still come from its velmo";
  Run(65s);
  EXPECT_EQ(Logged("the request log holds the line of the answer to OZ1ABC begun before the restart"), 1);
  const std::string log = ReadFile(fixture_.station.log());
  EXPECT_TRUE(log.ends_with(" OZ1ABC   OZ7XYZ - Jens\r\n")) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "its one line, written for it";
  ASSERT_EQ(env_.children.size(), 2u);
  EXPECT_EQ(Velmo().launch.arguments.back(), "oz2kb") << "the question whose answer had not gone out";
  EXPECT_EQ(Logged("kept question from OZ1ABC \"oz7xyz\" (heard on radio): its answer was going out when velmod "
                   "stopped; not answered again"),
            1);
  EXPECT_EQ(Logged("kept question from OZ2DEF \"oz2kb\" (heard on radio) taken again"), 1);
}

// A file of kept questions that is not velmod's, or damaged, is set aside
// under a name of its own and said; nothing in it is answered.
TEST_F(VelmodDaemonTest, ADamagedFileOfKeptQuestionsIsSetAsideNotTrusted) {
  testing_support::WriteFile(fixture_.station.velmod_questions(), "velmod questions 2\nkept 1 garbage\n");
  StartDaemon();
  Run(1s);
  EXPECT_TRUE(env_.children.empty());
  EXPECT_EQ(Logged("velmod-questions.txt: line 2 \"kept 1 garbage\": no time heard"), 1);
  EXPECT_EQ(Logged("; none of it is answered: set aside as " + fixture_.station.velmod_questions() + ".damaged-"), 1);
  std::size_t aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fixture_.folder / "rcommand")) {
    if (entry.path().filename().string().starts_with("velmod-questions.txt.damaged-")) {
      ++aside;
      EXPECT_EQ(testing_support::ReadFile(entry.path()), "velmod questions 2\nkept 1 garbage\n");
    }
  }
  EXPECT_EQ(aside, 1u);
}

}  // namespace

