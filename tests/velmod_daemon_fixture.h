// velmod whole on a simulated Env, for the tests: an AGW engine on
// 127.0.0.1:8000 played by the test, velmo played by the test through the
// stream velmod hands it, and time moved on in simulation.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "aprs/ax25_frame.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"
#include "engine/kiss_frame.h"
#include "os/file_lock.h"
#include "station_folder/station_identity.h"
#include "tests/engine_frames.h"
#include "tests/fake_env.h"
#include "tests/station_fixture.h"
#include "velmod/exit_status.h"
#include "velmod_runtime/velmod_daemon.h"

namespace testing_support {

using namespace std::chrono_literals;

class VelmodDaemonTest : public ::testing::Test {
 protected:
  VelmodDaemonTest() {
    options_.engine = {"127.0.0.1", "8000"};
    options_.http.enabled = false;
    env_.Listen("127.0.0.1", "8000");
    os::FileLock::Busy busy;
    lock_.emplace(std::move(**os::FileLock::Take(fixture_.station.velmod_lock(), &busy)));
  }
  void StartDaemon() {
    daemon_ = std::make_unique<velmod_runtime::VelmodDaemon>(
        env_, *station_folder::ReadStationIdentity(fixture_.station), options_, "/opt/velmo", fixture_.station,
        lock_->identity());
    daemon_->Start();
    Run(10ms);
    if (options_.EngineRuns()) {
      ASSERT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"R :"}) << "the version asked first";
      Engine().Say(EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
      Run(10ms);
      ASSERT_EQ(Frames(Engine().Heard()), (std::vector<std::string>{"k :", "G :"}))
          << "then raw frames switched on, and its ports asked";
      Engine().answer = AnswerVersionRequests;
    }
  }
  void Run(env::Duration span) {
    const auto end = env_.Now() + span;
    env_.set_horizon(end);
    for (int turns = 0; env_.Now() < end && turns < 100000; ++turns) daemon_->Turn();
    daemon_->Turn();
  }
  FakePeer& Engine() { return *env_.LastAccepted("127.0.0.1", "8000"); }
  // The velmo started last, and its end of the stream.
  testing_support::FakeChild& Velmo() { return *env_.children.at(env_.children.size() - 1); }
  // velmo registers and sends its answer twice, as velmo does.
  // velmo's answer, its second copy `gap` after its first (5 s on the
  // radio; none on APRS-IS, where velmo runs without its delays).
  void VelmoAnswers(const std::string& to, const std::string& text, env::Duration gap = 5s) {
    const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
    Velmo().peer->Say(engine::RegisterFrame("OZ9QTH"));
    Velmo().peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":" + aprs::PaddedAddressee(to) + ":" + text));
    Run(gap);
    Velmo().peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":" + aprs::PaddedAddressee(to) + ":" + text));
  }
  void VelmoEnds(int status) {
    Velmo().exit = env::ChildExit{false, status};
    env_.Raise(SIGCHLD);
    Run(10ms);
  }
  int Logged(const std::string& part) const {
    const auto& log = env_.logged;
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    }));
  }

  testing_support::StationFixture fixture_;
  testing_support::FakeEnv env_;
  velmod_runtime::VelmodOptions options_;
  std::optional<os::FileLock> lock_;
  std::unique_ptr<velmod_runtime::VelmodDaemon> daemon_;
};

}  // namespace testing_support
