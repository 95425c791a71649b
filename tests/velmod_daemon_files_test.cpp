// velmod's files and clocks through its Env, in simulated time: the page's
// hour counts follow the Env's wall clock (hours pass in milliseconds), and
// a full disk neither stops the answers nor floods the log, and what is
// kept is written again once there is room.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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
  void AskAndAnswer(const std::string& sender, const std::string& number) {
    Engine().Say(Heard(sender, ":OZ9QTH   :oz7xyz{" + number));
    Run(10ms);
    VelmoAnswers(sender, "answer{" + number);
    Run(10ms);
    VelmoEnds(0);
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

TEST_F(VelmodDaemonFilesTest, AFullDiskIsSaidOnceAndWhatIsKeptIsWrittenOnceThereIsRoom) {
  StartDaemon();
  env_.disk.no_space = true;
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC   :ack1"})
      << "acknowledged: the question's request was written (a real file), only the keeping failed";
  for (int i = 2; i < 6; ++i) Engine().Say(Heard("OZ" + std::to_string(i) + "ZZ", ":OZ9QTH   :oz7xyz{1"));
  Run(5s);
  EXPECT_EQ(Logged("cannot keep the acknowledged questions"), 1) << "said once while it lasts";
  EXPECT_EQ(Logged("status page: cannot save the history"), 1);
  EXPECT_GT(env_.disk.writes, 5);

  env_.disk.no_space = false;
  VelmoAnswers("OZ1ABC", "answer{1");
  Run(10ms);
  VelmoEnds(0);
  Run(2s);
  EXPECT_EQ(Logged("the acknowledged questions are kept again"), 1);
  const std::string kept = FileText(fixture_.station.velmod_questions());
  EXPECT_NE(kept.find("kept 1 2026-12-17T12:00:00Z radio OZ1ABC 1 OZ9QTH oz7xyz\nanswering 1\n"), std::string::npos)
      << "written anew once there was room\n" << kept;
  EXPECT_NE(kept.find("settled 1\n"), std::string::npos) << "answered: no longer kept\n" << kept;
  for (int i = 2; i < 6; ++i) {
    EXPECT_NE(kept.find(" OZ" + std::to_string(i) + "ZZ "), std::string::npos) << "still waiting: kept\n" << kept;
  }
  EXPECT_EQ(daemon_->Snapshot().answered_total, 1u);
}

}  // namespace
