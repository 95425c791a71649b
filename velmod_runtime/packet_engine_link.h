// velmod's link to the packet engine (Dire Wolf) on the Env's loop:
// connects (the engine's answer to a version request first, then raw
// frames switched on), hears every UI frame the engine receives, queues
// acknowledgements and answers, and after a failure or a lost link waits
// by Backoff before the next attempt. Every step is bounded: the connect
// and the handshake in time, what is read per turn and what may wait
// unsent in size.
#pragma once

#include <memory>
#include <string>

#include "engine/engine_address.h"
#include "engine/frame_reader.h"
#include "velmod_runtime/backoff.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

// How long the engine has to accept the connection, and to answer the
// version request.
inline constexpr auto EngineConnectTime = std::chrono::seconds(3);
inline constexpr auto EngineHandshakeTime = std::chrono::seconds(3);

class PacketEngineLink : public Link {
 public:
  // listening_for: the station's call sign, for the log.
  PacketEngineLink(env::Env& env, engine::EngineAddress address, std::string listening_for, LinkHooks hooks);

  void Start() override { Dial(); }
  base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) override;
  bool CanSend() override;
  std::string WhyNotSending() const override { return up_ ? "" : status_.problem; }
  std::size_t Unsent() const override { return stream_ ? stream_->unsent() : 0; }
  LinkStatus status() const override { return status_; }

  void StationCallChanged(const std::string& call) override { listening_for_ = call; }

 private:
  void Dial();
  void OnConnected(base::Result<std::unique_ptr<env::Stream>> stream);
  void OnBytes(std::string_view bytes);
  void OnFrame(const engine::FrameHeader& header, const std::string& data, bool truncated);
  // The link is gone (or never came): said, and made again after `wait`.
  void Down(const std::string& problem, const std::string& line, std::chrono::seconds wait);
  void Lost(const std::string& why);

  env::Env& env_;
  engine::EngineAddress address_;
  std::string listening_for_;
  LinkHooks hooks_;
  std::unique_ptr<env::Attempt> attempt_;
  std::unique_ptr<env::BufferedStream> stream_;
  engine::FrameReader reader_;
  bool up_ = false;  // raw frames are on
  bool had_link_ = false;
  Backoff backoff_;
  env::Timer retry_, handshake_;
  LinkStatus status_;
};

}  // namespace velmod_runtime
