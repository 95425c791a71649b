// velmod as a whole on a simulated Env: a packet engine and an APRS-IS
// server played by the test, velmod answering from the station folder's
// real callbook, and time moved on in simulation, so that minutes of
// timers (the 31 s APRS-IS second copy, retries, resends) run in
// milliseconds.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "aprs/ax25_frame.h"
#include "engine/kiss_frame.h"
#include "tests/velmod_daemon_fixture.h"
#include "velmod/core/exit_status.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// The question is acknowledged, looked up in the callbook aside, and its
// answer goes on the air twice, 5 s apart, with one request log line once
// its first copy went out.
TEST_F(VelmodDaemonTest, AQuestionIsAcknowledgedAndAnsweredFromTheCallbook) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC-7", ":OZ9QTH   :oz7xyz u{12"));
  Run(10ms);
  const std::string answer = AnswerTo("OZ1ABC-7", "OZ7XYZ - Jens Hansen -  -  Odense C{1");
  EXPECT_EQ(Frames(Engine().Heard()), (std::vector<std::string>{OnAir(":OZ1ABC-7 :ack12"), answer}));
  EXPECT_EQ(env_.aside_done, 1) << "looked up aside";
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(LogLines()[0].ends_with(" OZ1ABC-7 OZ7XYZ - Jens Hansen -  -  Odense C\r")) << LogLines()[0];
  Run(4900ms);
  EXPECT_TRUE(Frames(Engine().Heard()).empty()) << "the second copy 5 s after the first";
  Run(100ms);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{answer});
  EXPECT_EQ(Logged("looking up OZ1ABC-7 oz7xyz; its answer in utf-8, 67 characters a message"), 1);
  EXPECT_EQ(Logged("the answer to OZ1ABC-7: \"OZ7XYZ - Jens Hansen -  -  Odense C\""), 1);
  EXPECT_EQ(Logged("question from OZ1ABC-7 oz7xyz answered: on the air, and in the request log"), 1);
  const auto snapshot = daemon_->Snapshot();
  EXPECT_EQ(snapshot.answered_total, 1u);
  EXPECT_EQ(snapshot.log_total, 1u);
  ASSERT_FALSE(snapshot.events.empty());
  EXPECT_EQ(snapshot.events.front().detail, "OZ7XYZ - Jens Hansen -  -  Odense C") << "the page shows the answer";
  EXPECT_EQ(LogLines().size(), 1u) << "one line, whatever the copies";
}

// A lookup that fails (the privacy list cannot be read) is said and not
// tried again: nothing goes on the air but the ack, nothing is logged.
TEST_F(VelmodDaemonTest, ALookupThatFailsIsSaidAndNotTriedAgain) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  daemon_->Turn();  // taken, its lookup under way
  // The privacy list the lookup reads is no file by then (a list that
  // cannot be read before takes no question).
  std::filesystem::create_directory(fixture_.station.privacy());
  Run(1min);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{OnAir(":OZ1ABC   :ack1")});
  EXPECT_EQ(Logged("question from OZ1ABC oz7xyz not answered: " + fixture_.station.privacy()), 1);
  EXPECT_EQ(env_.aside_done, 1) << "not tried again";
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(daemon_->Snapshot().failed_total, 1u);
}

// The engine closes between the ack and the answer: the answer did not go
// out, and the question is looked up again once the engine is back.
TEST_F(VelmodDaemonTest, AnAnswerThatCouldNotGoOutIsTriedAgainWhenTheEngineIsBack) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  daemon_->Turn();  // taken, acknowledged, its lookup under way
  Engine().closed = true;
  Run(10ms);
  EXPECT_EQ(Logged("question from OZ1ABC oz7xyz not answered yet: its answer could not go out"), 1);
  EXPECT_EQ(daemon_->Snapshot().retries_total, 1u);
  EXPECT_TRUE(LogLines().empty());
  Run(2s);  // reconnected after the backoff
  Engine().Say(EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
  Run(10s);
  const auto frames = Frames(Engine().Heard());
  EXPECT_EQ(std::count(frames.begin(), frames.end(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{1")), 2)
      << "answered once the link stands";
  EXPECT_EQ(Logged("looking up OZ1ABC oz7xyz (attempt 2)"), 1);
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(daemon_->Snapshot().answered_total, 1u);
}

// APRS-IS drops a copy identical to one it passed within 30 s: the second
// copy goes 31 s after the first, and not at all when the asker
// acknowledges first.
TEST_F(VelmodDaemonTest, AnAprsIsAnswersSecondCopyIsHeldUnlessAcknowledged) {
  options_.engine_use = velmod_runtime::VelmodOptions::EngineUse::Never;
  options_.aprs_is = {true, "aprs.example", "14580", 13023, ""};
  env_.Listen("aprs.example", "14580");
  StartDaemon();
  auto& server = *env_.LastAccepted("aprs.example", "14580");
  server.Say("# logresp OZ9QTH verified, server T2TEST\r\nOZ1ABC>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :oz7xyz{7\r\n");
  Run(10ms);
  const std::string answer = "OZ9QTH>APZVLM,TCPIP*::OZ1ABC   :OZ7XYZ-Jens-Odense C{1\r\n";
  const std::string heard = server.Heard();
  EXPECT_NE(heard.find("OZ9QTH>APZVLM,TCPIP*::OZ1ABC   :ack7\r\n" + answer), std::string::npos) << heard;
  Run(30s);
  EXPECT_EQ(server.Heard(), "") << "held";
  Run(1s);
  EXPECT_EQ(server.Heard(), answer) << "31 s after the first";
  server.Say("OZ1ABC>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :ack1\r\n");  // delivered: no resend

  server.Say("OZ2DEF>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :oz7xyz{8\r\n");
  Run(10ms);
  EXPECT_NE(server.Heard().find("::OZ2DEF   :OZ7XYZ-Jens-Odense C{1\r\n"), std::string::npos);
  server.Say("OZ2DEF>APRS,TCPIP*,qAC,T2TEST::OZ9QTH   :ack1\r\n");
  Run(3min);
  EXPECT_EQ(server.Heard(), "") << "acknowledged: the second copy is not needed, nor a resend";
  EXPECT_EQ(LogLines().size(), 2u);
}

// SIGTERM: what is being answered goes out, both copies, before velmod
// stops; what waits stays kept, and the next velmod answers it once,
// with no second ack.
TEST_F(VelmodDaemonTest, SigtermLetsTheAnswersBeingMadeGoOut) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1") + Heard("OZ2DEF", ":OZ9QTH   :oz2kb{1"));
  daemon_->Turn();  // both acknowledged; the first looked up aside
  env_.Raise(SIGTERM);
  Run(10ms);
  EXPECT_EQ(Logged("stopping on Terminated; the answers being made go out first"), 1);
  EXPECT_TRUE(daemon_->Turn()) << "still running: the answer's second copy waits";
  Run(6s);
  EXPECT_FALSE(daemon_->Turn());
  EXPECT_EQ(daemon_->status(), velmod::ExitStopped);
  const std::string first = AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{1");
  EXPECT_EQ(Frames(Engine().Heard()),
            (std::vector<std::string>{OnAir(":OZ1ABC   :ack1"), OnAir(":OZ2DEF   :ack1"), first, first}));
  EXPECT_EQ(Logged("1 question acknowledged and not answered yet: kept for velmod's next start"), 1);

  // Started again, velmod answers what it kept, with no second ack, once.
  daemon_.reset();
  StartDaemon();
  Run(6s);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>(2, AnswerTo("OZ2DEF", "Not in the list.{1")))
      << "no ack again: it went out before the stop";
  daemon_.reset();
  StartDaemon();
  Run(1min);
  EXPECT_EQ(env_.aside_done, 2) << "nothing is kept once answered";
  EXPECT_EQ(LogLines().size(), 2u);
}

// A crash (nothing more written) during the lookup: the question was
// kept and not marked answering, so the next velmod answers it, once.
TEST_F(VelmodDaemonTest, AVelmodKilledDuringALookupLeavesTheQuestionToTheNext) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  daemon_->Turn();  // acknowledged; the lookup under way aside
  ASSERT_EQ(env_.aside_waiting(), 1u);
  daemon_.reset();  // killed: the lookup's end finds no velmod to tell
  env_.RunFor(10ms);
  EXPECT_EQ(env_.aside_done, 1);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{OnAir(":OZ1ABC   :ack1")});
  EXPECT_TRUE(LogLines().empty());

  StartDaemon();
  Run(6s);
  EXPECT_EQ(Logged("kept question from OZ1ABC \"oz7xyz\" (heard on radio) taken again"), 1);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>(2, AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{1")));
  EXPECT_EQ(LogLines().size(), 1u);
}

// A crash (nothing more written) while the second answer's first copy
// waits for its turn on the channel: the first answer is settled, the
// second is never looked up again (said), the next velmod sends it and
// writes its log line, once.
TEST_F(VelmodDaemonTest, AfterACrashKeptQuestionsAreAnsweredOnceAndNeverTwice) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1") + Heard("OZ2DEF", ":OZ9QTH   :oz2kb{1"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()).size(), 3u) << "two acks and the first answer's first copy";
  EXPECT_EQ(LogLines().size(), 1u);
  daemon_.reset();  // killed: the first answer's second copy, and the second answer, never go

  StartDaemon();
  Run(10s);
  EXPECT_EQ(Logged("kept question from OZ2DEF \"oz2kb\" (heard on radio): its answer was going out when velmod "
                   "stopped; not answered again"),
            1);
  EXPECT_EQ(Logged("kept question from OZ1ABC"), 0) << "answered and settled";
  const auto frames = Frames(Engine().Heard());
  EXPECT_EQ(std::count(frames.begin(), frames.end(), AnswerTo("OZ2DEF", "Not in the list.{1")), 2);
  EXPECT_EQ(env_.aside_done, 2) << "each looked up once";
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" OZ1ABC   OZ7XYZ-Jens-Odense C\r")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" OZ2DEF   Not in the list.\r")) << lines[1];
}

// A file of kept questions that is not velmod's, or damaged, is set aside
// under a name of its own and said; nothing in it is answered.
TEST_F(VelmodDaemonTest, ADamagedFileOfKeptQuestionsIsSetAsideNotTrusted) {
  testing_support::WriteFile(fixture_.station.velmod_questions(), "velmod questions 2\nkept 1 garbage\n");
  StartDaemon();
  Run(1s);
  EXPECT_EQ(env_.aside_done, 0) << "nothing looked up";
  EXPECT_EQ(Logged("velmod-questions.txt: line 2 \"kept 1 garbage\": the time heard \"garbage\" is no UTC time"), 1);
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
