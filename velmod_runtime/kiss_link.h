// velmod's radio through a KISS TNC, on the Env's loop: over TCP (Dire
// Wolf's KISSPORT, a network TNC) or a serial device (a TNC on USB or
// Bluetooth, a pseudo terminal), kept open: a connection closed or
// refused, a device unplugged or not there yet is said once and opened
// again after a backoff. Frames are cut by engine::KissReader and decoded
// by aprs::DecodeAx25; what is no UI frame of our port is skipped and
// counted by why. What velmod sends goes out as a KISS data frame holding
// an AX.25 UI frame. No text is ever sent: a TNC already in KISS mode
// would take it for garbage.
#pragma once

#include <memory>
#include <string>

#include "engine/kiss_frame.h"
#include "velmod_runtime/backoff.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

// VELMOD_KISS and its companions.
struct KissSetting {
  bool enabled = false;
  bool serial = false;
  std::string host, port;  // KISS over TCP
  std::string device;      // a serial device
  int baud = 9600;
  int tnc_port = 0;  // the TNC's port, 0 to 15
};

// How long a TNC on TCP has to accept the connection.
inline constexpr auto KissConnectTime = std::chrono::seconds(5);

class KissLink : public Link {
 public:
  // listening_for: the station's call sign, for the log.
  KissLink(env::Env& env, KissSetting setting, std::string listening_for, LinkHooks hooks);

  void Start() override { Open(); }
  base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) override;
  bool CanSend() override;
  std::string WhyNotSending() const override { return stream_ ? "" : status_.problem; }
  std::size_t Unsent() const override { return stream_ ? stream_->unsent() : 0; }
  LinkStatus status() const override;

  void StationCallChanged(const std::string& call) override { listening_for_ = call; }

 private:
  void Open();
  void OnOpened(base::Result<std::unique_ptr<env::Stream>> stream);
  void OnFrame(std::string_view ax25);
  void Lost(const std::string& why);
  std::string Where() const;
  // What a peer that closed is called in the log.
  std::string Closed() const;

  env::Env& env_;
  KissSetting setting_;
  std::string listening_for_;
  LinkHooks hooks_;
  std::unique_ptr<env::Attempt> attempt_;
  std::unique_ptr<env::BufferedStream> stream_;
  engine::KissReader reader_;
  std::uint64_t not_ui_ = 0, malformed_ = 0;
  bool had_link_ = false;
  std::string said_problem_;  // the last problem said, so a device that stays away is said once
  Backoff backoff_;
  env::Timer retry_;
  LinkStatus status_;
};

}  // namespace velmod_runtime
