// velmod whole on a simulated Env, for the tests: an AGW engine on
// 127.0.0.1:8000 played by the test, the station folder's real files (its
// callbook holds OZ7XYZ, tests/station_fixture.h), velmod answering from
// them itself, and time moved on in simulation.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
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
#include "velmod/core/exit_status.h"
#include "velmod/daemon/velmod_daemon.h"

namespace testing_support {

using namespace std::chrono_literals;

class VelmodDaemonTest : public ::testing::Test {
 public:
  static constexpr const char* kLongPart1 = ":OZ1ABC   :1/2 OZ5LNG - Bartholomaeus Christiansen-Lund - Kongens Nytorv 12,{1";
  static constexpr const char* kLongPart2 = ":OZ1ABC   :2/2 3. sal tv - 1050 Koebenhavn K{2";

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
        env_, *station_folder::ReadStationIdentity(fixture_.station), options_, fixture_.station, lock_->identity());
    daemon_->Start();
    Run(10ms);
    if (options_.EngineRuns()) {
      ASSERT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"R :"}) << "the version asked first";
      Engine().Say(EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
      Run(10ms);
      // What follows the two (an answer kept from before) is the test's.
      const std::string bytes = Engine().Heard();
      const std::size_t two = 2 * engine::HeaderSize;
      ASSERT_EQ(Frames(bytes.substr(0, two)), (std::vector<std::string>{"k :", "G :"}))
          << "then raw frames switched on, and its ports asked";
      Engine().from_runtime.insert(0, bytes.substr(two));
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
  // The frame velmod sends through the engine with `info` from the station.
  static std::string OnAir(const std::string& info) { return "V OZ9QTH>APRS,WIDE2-2:" + info; }
  // The answer message to `to` ("OZ7XYZ-Jens-Odense C{1").
  static std::string AnswerTo(const std::string& to, const std::string& text) {
    return OnAir(":" + aprs::PaddedAddressee(to) + ":" + text);
  }
  // A station whose long answer to OZ1ABC takes two messages, and those two.
  static std::vector<std::string> LongStation() {
    return {"Bartholomaeus Christiansen-Lund", "", "Kongens Nytorv 12, 3. sal tv", "", "1050", "Koebenhavn K", "",
            "", "", "", "OZ5LNG"};
  }
  // A station more in the callbook, its fields from field 1 on.
  void AddStation(const std::vector<std::string>& fields) {
    std::ofstream(fixture_.station.stations(), std::ios::app) << RecordBytes(fields);
  }
  // The request log's lines.
  std::vector<std::string> LogLines() const {
    std::ifstream in(fixture_.station.log());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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
