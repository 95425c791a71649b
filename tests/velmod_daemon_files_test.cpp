// velmod's files and clocks through its Env, in simulated time: the page's
// hour counts follow the Env's wall clock (hours pass in milliseconds), a
// full disk neither stops the answers nor floods the log, and what is kept
// is written again once there is room; settings that cannot be read stop
// the taking of questions until they can.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include <filesystem>

#include "tests/velmod_daemon_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class VelmodDaemonFilesTest : public VelmodDaemonTest {
 protected:
  // sender asks (its message {number}) and is answered, both copies; the
  // message number of the answer.
  std::string AskAndAnswer(const std::string& sender, const std::string& number) {
    Engine().Say(Heard(sender, ":OZ9QTH   :oz7xyz{" + number));
    Run(6s);
    const auto frames = Frames(Engine().Heard());
    return frames.empty() ? "" : frames.back().substr(frames.back().rfind('{') + 1);
  }
};

TEST_F(VelmodDaemonFilesTest, TheHourCountsFollowTheEnvsWallClock) {
  StartDaemon();
  AskAndAnswer("OZ1ABC", "1");
  Run(1h);  // the simulated clock passes 13:00
  AskAndAnswer("OZ2DEF", "1");
  AskAndAnswer("OZ3GHI", "1");
  const auto snapshot = daemon_->Snapshot();
  ASSERT_GE(snapshot.per_hour.size(), 2u);
  EXPECT_EQ(snapshot.per_hour.back(), 2u) << "this hour";
  EXPECT_EQ(snapshot.per_hour[snapshot.per_hour.size() - 2], 1u) << "the hour before";
  EXPECT_EQ(snapshot.last_hour_start, env::WallTime(std::chrono::floor<std::chrono::hours>(env_.WallNow())));
  Run(2s);
  EXPECT_NE(FileText(fixture_.station.velmod_history()), "") << "saved with the Env's time";
}

// The disk fills while a question is being answered: what changes in the
// kept questions and answers cannot be written (said once), questions that
// come meanwhile are not taken (their answer could not be kept: not
// acknowledged), the history is not saved (said once); once there is
// room, the kept questions are written anew, as they stand.
TEST_F(VelmodDaemonFilesTest, AFullDiskIsSaidOnceAndWhatIsKeptIsWrittenAgainOnceThereIsRoom) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  daemon_->Turn();  // acknowledged, its lookup under way
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC   :ack1"});
  env_.disk.no_space = true;
  Run(6s);
  EXPECT_EQ(Frames(Engine().Heard()).size(), 2u) << "answered all the same";
  EXPECT_TRUE(LogLines().empty()) << "its line waits until it can be noted";
  for (int i = 2; i < 6; ++i) Engine().Say(Heard("OZ" + std::to_string(i) + "ZZ", ":OZ9QTH   :oz7xyz{1"));
  Run(5s);
  EXPECT_TRUE(Frames(Engine().Heard()).empty()) << "no ack for what could not be answered";
  EXPECT_EQ(daemon_->Snapshot().not_taken_by[static_cast<int>(velmod::NotTakenReason::AnswerNotWritable)], 4u);
  EXPECT_EQ(Logged("cannot keep the acknowledged questions"), 1) << "said once while it lasts";
  EXPECT_EQ(Logged("status page: cannot save the history"), 1);

  env_.disk.no_space = false;
  Run(6s);
  EXPECT_EQ(LogLines().size(), 1u) << "written once there is room";
  Engine().Heard();
  Engine().Say(Heard("OZ6ZZ", ":OZ9QTH   :oz7xyz{1"));
  daemon_->Turn();
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ6ZZ    :ack1"});
  EXPECT_EQ(Logged("the acknowledged questions are kept again"), 1);
  const std::string kept = FileText(fixture_.station.velmod_questions());
  EXPECT_NE(kept.find(" radio OZ6ZZ 1 OZ9QTH oz7xyz\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find(" radio OZ1ABC 1 OZ9QTH oz7xyz\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\nsettled 1\n"), std::string::npos) << "answered: kept as settled for the repeat window\n" << kept;
  EXPECT_EQ(daemon_->Snapshot().answered_total, 1u);
}

// The settings are read again through the Env: a settings file that
// cannot be read stops the taking of questions (said), and reading it
// again once it can be read resumes it.
TEST_F(VelmodDaemonFilesTest, SettingsThatCannotBeReadStopTheTakingOfQuestions) {
  StartDaemon();
  env_.disk.reads_fail = true;
  env_.Raise(SIGHUP);
  Run(10ms);
  EXPECT_EQ(Logged("SIGHUP: no questions are taken (nor acknowledged) until the settings are valid; the settings are "
                   "not valid: " + fixture_.station.settings() + ": cannot read: Input/output error"),
            1);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_TRUE(Frames(Engine().Heard()).empty()) << "not taken, not acknowledged";
  env_.disk.reads_fail = false;
  env_.Raise(SIGHUP);
  Run(10ms);
  EXPECT_EQ(Logged("SIGHUP: settings read again, nothing changed; questions are taken again"), 1);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{2"));
  daemon_->Turn();
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC   :ack2"});
}

}  // namespace

namespace {

using namespace testing_support;

// Each asker's answers are numbered in sequence, a block of parts each, and
// the count goes on after a restart; a reply-ack question's number is
// carried back by its answer.
TEST_F(VelmodDaemonFilesTest, EachAskersAnswersAreNumberedInSequenceAcrossARestart) {
  StartDaemon();
  std::vector<std::string> numbers;
  for (const std::string sender : {"OZ1ABC", "OZ1ABC", "OZ2DEF", "OZ1ABC"}) {
    numbers.push_back(AskAndAnswer(sender, std::to_string(numbers.size() + 1)));
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "5", "1", "9"}));
  daemon_.reset();
  StartDaemon();
  EXPECT_EQ(AskAndAnswer("OZ1ABC", "AB}"), "13}AB") << "kept across the restart, and the question's number carried back";
}

}  // namespace

namespace {

using namespace testing_support;

// velmod says what callbook it answers from, warns when it goes missing,
// and keeps the calls asked for that it does not hold (the page's misses).
TEST_F(VelmodDaemonFilesTest, TheCallbookAndItsMissesAreKnown) {
  StartDaemon();
  EXPECT_EQ(Logged("the callbook " + fixture_.station.stations() + " holds 1 station"), 1);
  EXPECT_EQ(daemon_->Snapshot().callbook.entries, 1u);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz0zz{1"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()).back(), AnswerTo("OZ1ABC", "Not in the list.{1"));
  const auto snapshot = daemon_->Snapshot();
  ASSERT_EQ(snapshot.misses.size(), 1u);
  EXPECT_EQ(snapshot.misses[0].call, "oz0zz");
  EXPECT_EQ(snapshot.misses[0].sender, "OZ1ABC");
  std::filesystem::remove(fixture_.station.stations());
  Run(2s);
  EXPECT_EQ(Logged(fixture_.station.stations() + ": no callbook here"), 1);
  EXPECT_FALSE(daemon_->Snapshot().callbook.exists);
}

}  // namespace

namespace {

using namespace testing_support;

// A sender that missed the ack retries after velmod restarted: the retry
// is acknowledged and not answered again, for the repeat window.
TEST_F(VelmodDaemonFilesTest, ARetryAfterARestartIsARepeatNotASecondAnswer) {
  StartDaemon();
  AskAndAnswer("OZ1ABC", "7");
  ASSERT_EQ(env_.aside_done, 1);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :ack1"));  // the answer delivered: no resends to count
  Run(10ms);
  daemon_.reset();
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{7"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC   :ack7"});
  Run(20s);
  EXPECT_EQ(env_.aside_done, 1) << "not answered again";
  // A second restart still knows it; past the repeat window it is forgotten.
  daemon_.reset();
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{7"));
  Run(20s);
  EXPECT_EQ(env_.aside_done, 1) << "still a repeat after a second restart";
  Run(31min);
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{7"));
  Run(10ms);
  EXPECT_EQ(env_.aside_done, 2) << "a new question after the repeat window";
}

}  // namespace

namespace {

using namespace testing_support;

// A write that fails for the kept file alone: what cannot be kept is not
// acknowledged (said once, counted), so that the sender retries; once the
// file can be written, the retry is acknowledged.
TEST_F(VelmodDaemonFilesTest, AQuestionThatCannotBeKeptIsNotAcknowledged) {
  StartDaemon();
  env_.disk.failing = fixture_.station.velmod_questions();
  for (const std::string number : {"1", "2"}) {
    Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{" + number));
    Run(10ms);
  }
  for (const auto& frame : Frames(Engine().Heard())) EXPECT_EQ(frame.find(":ack"), std::string::npos) << "no ack";
  EXPECT_EQ(Logged("cannot keep the acknowledged questions"), 1) << "said once while it lasts";
  EXPECT_EQ(daemon_->Snapshot().not_sent_total, 2u) << "counted";
  env_.disk.failing.clear();
  Run(40s);
  Engine().Heard();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));  // the sender's retry
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC   :ack1"});
}

}  // namespace

namespace {

using namespace testing_support;

// A kept file larger than velmod ever writes is set aside as such, not as
// one cut short; nothing in it is answered.
TEST_F(VelmodDaemonFilesTest, AKeptFileTooLargeIsSetAsideAsSuch) {
  std::string text = "velmod questions 2\n";
  while (text.size() <= (1u << 20)) text += "# padding padding padding padding padding padding padding padding\n";
  std::ofstream(fixture_.station.velmod_questions()) << text;
  StartDaemon();
  EXPECT_EQ(Logged("larger than the 1 MiB velmod ever writes there"), 1);
  EXPECT_EQ(Logged("cut short"), 0);
  EXPECT_EQ(Logged("set aside as"), 1);
}

}  // namespace
