// velmod's own link to an APRS-IS server on the Env's loop: connects when
// due, logs in as the station, reads the server's lines (comments,
// keepalives, the login response, packets), and queues acknowledgements
// and answers as TNC2 lines "CALL>APZVLM,TCPIP*:INFO". Only a verified
// login sends: a server drops an unverified client's packets anyway, so an
// unverified login is said once, plainly, and nothing is sent.
//
// A server is held to the protocol: the login answered within
// AprsIsLoginTime by a "# logresp" naming our call, a complete line at
// least every AprsIsSilence, what it is sent taken before LinkStreamLimits
// fills. Otherwise, or when it closes or refuses, the link is made again
// after a backoff (reset only by a completed login), one connection at a
// time. What one turn reads of it is bounded, so a server that streams
// cannot hold the radio.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "aprs/aprs_is_lines.h"
#include "velmod_runtime/backoff.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

// The experimental destination ("tocall") of every packet velmod sends to APRS-IS.
inline constexpr char AprsIsToCall[] = "APZVLM";
// A server sends a keepalive comment about every 20 s: this long without a
// complete line, the link is taken for dead.
inline constexpr auto AprsIsSilence = std::chrono::seconds(120);
// How long a server has to answer the login.
inline constexpr auto AprsIsLoginTime = std::chrono::seconds(30);
// How long the name lookup and the connection may take together.
inline constexpr auto AprsIsConnectTime = std::chrono::seconds(10);

// VELMOD_APRSIS and its companions.
struct AprsIsSetting {
  bool enabled = false;
  std::string host, port;
  int passcode = -1;
  std::string filter;  // empty: none
};

class AprsIsLink : public Link {
 public:
  // call: the station's call sign, the login; version: velmod's.
  AprsIsLink(env::Env& env, AprsIsSetting setting, std::string call, std::string version, LinkHooks hooks);

  void Start() override { Dial(); }
  base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) override;
  bool CanSend() override;
  std::string WhyNotSending() const override;
  std::size_t Unsent() const override { return stream_ ? stream_->unsent() : 0; }
  LinkStatus status() const override { return status_; }

  // The next login uses the new call (the link is dropped and made again
  // at once).
  void StationCallChanged(const std::string& call) override;

 private:
  void Dial();
  void OnConnected(base::Result<std::unique_ptr<env::Stream>> stream);
  void OnLine(std::string_view line);
  void OnLoginResponse(const aprs::AprsIsLoginResponse& response);
  // No link (lost, or never made): said, and tried again after `wait`.
  void Down(const std::string& problem, const std::string& line, std::chrono::seconds wait);
  void Lost(const std::string& why);

  env::Env& env_;
  AprsIsSetting setting_;
  std::string call_, version_;
  LinkHooks hooks_;
  std::unique_ptr<env::Attempt> attempt_;
  std::unique_ptr<env::BufferedStream> stream_;
  aprs::AprsIsLineReader reader_;
  std::optional<bool> verified_;  // nullopt until the server answered the login
  bool said_unverified_ = false, said_other_call_ = false;
  bool had_link_ = false;
  Backoff backoff_;
  env::Timer retry_, login_, silence_;
  LinkStatus status_;
};

}  // namespace velmod_runtime
