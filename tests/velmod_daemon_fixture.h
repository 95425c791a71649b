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
#include "tests/fake_env.h"
#include "tests/station_fixture.h"
#include "velmod/exit_status.h"
#include "velmod_runtime/velmod_daemon.h"

namespace testing_support {

using namespace std::chrono_literals;

inline std::string Address(const std::string& call, bool last) {
  const auto dash = call.find('-');
  const std::string base = call.substr(0, dash);
  const int ssid = dash == std::string::npos ? 0 : std::stoi(call.substr(dash + 1));
  std::string field;
  for (std::size_t i = 0; i < 6; ++i) field += static_cast<char>((i < base.size() ? base[i] : ' ') << 1);
  field += static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0));
  return field;
}

inline std::string EngineFrame(engine::FrameKind kind, const std::string& data, const std::string& from = "",
                               std::uint8_t port = 0) {
  engine::FrameHeader h;
  h.port = port;
  h.kind = kind;
  h.call_from = from;
  h.data_len = static_cast<std::uint32_t>(data.size());
  const auto head = engine::EncodeHeader(h);
  return std::string(head.begin(), head.end()) + data;
}

// What the engine hands over when it hears SOURCE>APRS:INFO on its port.
inline std::string Heard(const std::string& source, const std::string& info, std::uint8_t port = 0) {
  return EngineFrame(engine::FrameKind::RawFrame,
                     std::string(1, '\0') + Address("APRS", false) + Address(source, true) + "\x03\xF0" + info, "",
                     port);
}

// The port of each frame in bytes an engine received.
inline std::vector<int> FramePorts(const std::string& bytes) {
  std::vector<int> ports;
  engine::FrameReader reader(4096);
  reader.Feed(bytes, [&](const engine::FrameHeader& h, const std::string&, bool) { ports.push_back(h.port); });
  return ports;
}

// The frames in bytes a peer received, as "KIND FROM>TO:INFO" (data as is for others).
inline std::vector<std::string> Frames(const std::string& bytes) {
  std::vector<std::string> frames;
  engine::FrameReader reader(4096);
  reader.Feed(bytes, [&](const engine::FrameHeader& h, const std::string& data, bool) {
    const auto frame = h.kind == engine::FrameKind::SendUnprotoVia ? engine::DecodeUnprotoFrame(h, data) : std::nullopt;
    if (frame) {
      std::string path = frame->path.destination;
      for (const auto& digi : frame->path.digipeaters) path += "," + digi;
      frames.push_back("V " + frame->from + ">" + path + ":" + frame->info);
    } else {
      frames.push_back(std::string(1, static_cast<char>(h.kind)) + " " + h.call_from + ":" + data);
    }
  });
  return frames;
}

// An engine that answers the version request velmod sends it when it has
// been quiet a while (and the request is not among what the test reads).
inline void AnswerVersionRequests(FakePeer& engine) {
  const std::string request = engine::VersionRequestFrame();
  auto& bytes = engine.from_runtime;
  if (bytes.size() < request.size() || bytes.compare(bytes.size() - request.size(), request.size(), request) != 0) return;
  bytes.erase(bytes.size() - request.size());
  engine.Say(EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
}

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
    if (options_.engine_enabled) {
      ASSERT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"R :"}) << "the version asked first";
      Engine().Say(EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
      Run(10ms);
      ASSERT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"k :"}) << "then raw frames switched on";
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
  void VelmoAnswers(const std::string& to, const std::string& text) {
    const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
    Velmo().peer->Say(engine::RegisterFrame("OZ9QTH"));
    Velmo().peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, ":" + aprs::PaddedAddressee(to) + ":" + text));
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
