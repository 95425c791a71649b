// velmod whole on a simulated Env, with what velmo hands over: the parts
// of a long answer, and how a run ends when velmo is killed or stalls.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/velmod_daemon_fixture.h"
#include "velmod/answer_numbers.h"
#include "velmod/exit_status.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// A long answer goes out in parts, each numbered of its own and each
// passed on twice at most; a part past the bound is refused.
TEST_F(VelmodDaemonTest, TheAnswersPartsPassEachTwiceUpToTheBound) {
  StartDaemon();
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz u{1"));
  Run(10ms);
  Engine().Heard();
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  auto& velmo = *Velmo().peer;
  velmo.Say(engine::RegisterFrame("OZ9QTH"));
  std::vector<std::string> passed, on_air;
  for (int copy = 0; copy < 3; ++copy) {
    for (int part = 1; part <= velmod::MaxAnswerParts + 1; ++part) {
      const std::string info = ":OZ1ABC   :" + std::to_string(part) + "/5 text{" + std::to_string(part);
      velmo.Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, info));
      const bool passes = copy < 2 && part <= velmod::MaxAnswerParts;
      passed.push_back(passes ? std::string("V OZ9QTH:\1") : std::string("V OZ9QTH>:"));
      if (passes) on_air.push_back("V OZ9QTH>APRS,WIDE2-2:" + info);
    }
  }
  Run(10ms);
  auto answers = Frames(velmo.Heard());
  answers.erase(answers.begin());  // the registration's
  EXPECT_EQ(answers, passed);
  Run(30s);
  EXPECT_EQ(Frames(Engine().Heard()), on_air) << "each part twice, in its turn";
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// What velmod passed on decides how a question ends, not velmo's status
// alone: killed before any copy went out, it is run again; killed between
// its copies, or stalled past its wait and ending with status 4 after a
// copy went out, it answered once, and velmod writes the log line velmo
// did not.
TEST_F(VelmodDaemonTest, AKilledOrStalledVelmoEndsAsWhatWentOut) {
  StartDaemon();
  const auto log_lines = [&] {
    std::ifstream in(fixture_.station.log());
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  };
  Engine().Say(Heard("OZ1ABC", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  Velmo().exit = env::ChildExit{true, SIGKILL};  // nothing went out
  env_.Raise(SIGCHLD);
  Run(10s);
  ASSERT_EQ(env_.children.size(), 2u) << "run again";
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  Velmo().peer->Say(engine::RegisterFrame("OZ9QTH"));
  Velmo().peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":OZ1ABC   :OZ7XYZ-Jens-Odense C{5"));
  Run(10ms);
  Velmo().exit = env::ChildExit{true, SIGKILL};  // killed between its copies
  env_.Raise(SIGCHLD);
  Run(1min);
  EXPECT_EQ(env_.children.size(), 2u) << "one copy went out: answered, not run again";
  EXPECT_EQ(log_lines(), 1) << "its one log line, written by velmod";

  Engine().Say(Heard("OZ2DEF", ":OZ9QTH   :oz7xyz{2"));
  Run(10ms);
  ASSERT_EQ(env_.children.size(), 3u);
  VelmoAnswers("OZ2DEF", "OZ7XYZ-Jens-Odense C{6");
  Run(10ms);
  VelmoEnds(velmod::VelmoExitNotSent);  // stalled: its wait for velmod ran out
  Run(1min);
  EXPECT_EQ(env_.children.size(), 3u) << "not run again";
  EXPECT_EQ(log_lines(), 2);
  EXPECT_EQ(daemon_->Snapshot().answered_total, 2u);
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
