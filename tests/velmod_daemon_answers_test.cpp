// velmod whole on a simulated Env, answering from the station folder's
// callbook: a long answer in its parts, an asker's numbers read back, a
// velmod killed between the parts of an answer, and the beacon.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/velmod_daemon_fixture.h"
#include "velmod/answers/answer_numbers.h"
#include "velmod/core/exit_status.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

const std::string kPart1 = VelmodDaemonTest::kLongPart1;
const std::string kPart2 = VelmodDaemonTest::kLongPart2;

// A long answer goes out in parts, each numbered from the asker's
// sequence, each twice, under the channel's budget (3 s apart), and the
// request log holds the whole answer once.
TEST_F(VelmodDaemonTest, ALongAnswerGoesOutInPartsEachTwice) {
  AddStation(LongStation());
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz5lng u{1"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()), (std::vector<std::string>{OnAir(":OZ1ABC   :ack1"), OnAir(kPart1)}));
  EXPECT_TRUE(LogLines().empty()) << "not before every first copy went out";
  Run(3s);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{OnAir(kPart2)});
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(LogLines()[0].ends_with(
      " OZ1ABC   OZ5LNG - Bartholomaeus Christiansen-Lund - Kongens Nytorv 12, 3. sal tv - 1050 Koebenhavn K\r"))
      << LogLines()[0];
  Run(10s);
  EXPECT_EQ(Frames(Engine().Heard()), (std::vector<std::string>{OnAir(kPart1), OnAir(kPart2)}))
      << "the second copies 5 s after their first, in their turn";
  EXPECT_EQ(LogLines().size(), 1u);
}

// The parts of one answer are kept, with the log line owed, before its
// first copy goes: a velmod killed after the first part went out and
// before the second leaves the next velmod to send the second and write
// the line, once, without answering again.
TEST_F(VelmodDaemonTest, AVelmodKilledBetweenThePartsLeavesTheRestToTheNext) {
  AddStation(LongStation());
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz5lng u{1"));
  Run(10ms);
  EXPECT_EQ(Frames(Engine().Heard()).back(), OnAir(kPart1));
  const std::string kept = ReadFile(fixture_.station.velmod_answers());
  EXPECT_NE(kept.find(" OZ1ABC 2 " + kPart2 + "\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\nlog OZ1ABC 1,2 - OZ5LNG - Bartholomaeus"), std::string::npos) << kept;
  daemon_.reset();  // killed while the second part waits for its turn

  StartDaemon();
  Run(6s);  // once its link stands (it is looked at every 5 s)
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{OnAir(kPart2)})
      << "the next velmod sends what the last one began";
  EXPECT_EQ(Logged("the request log line of the answer to OZ1ABC begun before the restart is written"), 2)
      << "once its parts went out";
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_EQ(env_.aside_done, 1) << "not looked up again";
  Run(2min);
  EXPECT_EQ(LogLines().size(), 1u);
}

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
  EXPECT_EQ(Frames(Engine().Heard()).back(), AnswerTo("OZ1ABC", "OZ7XYZ-Jens-Odense C{41"));
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// The beacon, off unless set: a status on the radio every interval, the
// first one interval after the start (a velmod that restarts often never
// beacons more often), counted on the page; never more often than every
// 10 minutes however it is set.
TEST_F(VelmodDaemonTest, TheBeaconGoesOutEveryIntervalOnTheLinksNamed) {
  const auto options = velmod_runtime::ParseVelmodOptions(
      {}, [](const char* name) -> const char* {
        const std::string n = name;
        return n == "VELMOD_BEACON" ? "radio" : n == "VELMOD_BEACON_MINUTES" ? "10" : nullptr;
      });
  ASSERT_TRUE(options) << options.error().message();
  options_.beacon = options->beacon;
  StartDaemon();
  // The engine has two radio ports, channels 0 and 2: the beacon goes on both.
  Engine().Say(EngineFrame(engine::FrameKind::PortInfo, "2;Port1 first soundcard left;Port3 second soundcard mono;"));
  Run(9min);
  EXPECT_TRUE(Frames(Engine().Heard()).empty()) << "not at the start";
  Run(61s);
  const std::string beacon = "V OZ9QTH>APRS,WIDE2-2:>QTH server: send a call sign";
  const auto bytes = Engine().Heard();
  EXPECT_EQ(Frames(bytes), (std::vector<std::string>{beacon, beacon}));
  EXPECT_EQ(FramePorts(bytes), (std::vector<int>{0, 2}));
  Run(10min);
  EXPECT_EQ(Frames(Engine().Heard()).size(), 2u);
  EXPECT_EQ(daemon_->Snapshot().beacons_total, 4u);
  for (const char* minutes : {"9", "0"}) {
    const auto refused = velmod_runtime::ParseVelmodOptions({}, [&](const char* name) -> const char* {
      const std::string n = name;
      return n == "VELMOD_BEACON" ? "radio" : n == "VELMOD_BEACON_MINUTES" ? minutes : nullptr;
    });
    EXPECT_FALSE(refused) << "every " << minutes << " min";
  }
  EXPECT_TRUE(velmod_runtime::ParseVelmodOptions({}, [](const char*) -> const char* { return nullptr; })->beacon.networks.empty())
      << "off unless set";
}

}  // namespace
