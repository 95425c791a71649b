// A scriptable packet engine on a loopback port, for tests of the link
// library: it answers (or not) the registration, sends frames nobody asked
// for, closes early, and records every frame the client sent.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "engine/agw_frame.h"

namespace testing_support {

struct EngineScript {
  enum class Answer { Accept, Refuse, Never };
  Answer answer = Answer::Accept;
  int answer_delay_ms = 0;
  std::string before_answer;      // raw bytes sent after the X frame arrives, before the answer
  std::string after_answer;       // raw bytes sent right after the answer
  bool close_after_answer = false;
  int close_after_frames = -1;    // close once this many frames have arrived (-1: never)
};

struct ReceivedFrame {
  engine::FrameHeader header;
  std::string data;
};

class FakeEngine {
 public:
  explicit FakeEngine(EngineScript script);
  ~FakeEngine();
  int port() const { return port_; }
  // Waits until the client has closed (or the engine did) and gives every
  // frame the engine received.
  std::vector<ReceivedFrame> Finish();
  // Connects to the engine and leaves at once, so an engine nobody else
  // reached stops waiting for its client.
  void Release();

 private:
  void Serve();
  EngineScript script_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::vector<ReceivedFrame> frames_;
  std::thread thread_;
};

// A loopback port that nothing listens on.
int ClosedPort();

// An AGW frame with the given header fields and data, for scripts.
std::string EngineFrame(char kind, std::string data, std::uint32_t announced_len = UINT32_MAX);

}  // namespace testing_support
