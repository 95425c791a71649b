// velmod's own link to an APRS-IS server, kept up: connects when due, logs
// in as the station, reads the server's lines (comments, keepalives, the
// login response, packets), and sends acknowledgements and answers as
// TNC2 lines "CALL>APZVLM,TCPIP*:INFO". Only a verified login sends: a
// server drops an unverified client's packets anyway, so an unverified
// login is said once, plainly, and nothing is sent. A link silent for
// AprsIsSilence, closed or refused is tried again after a backoff, never
// more than one connection at a time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "aprs/aprs_is_lines.h"
#include "base/tcp_stream.h"
#include "base/unique_fd.h"
#include "velmod/backoff.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

// The experimental destination ("tocall") of every packet velmod sends to APRS-IS.
inline constexpr char AprsIsToCall[] = "APZVLM";
// A server sends a keepalive comment about every 20 s: this long without
// any line, the link is taken for dead.
inline constexpr auto AprsIsSilence = std::chrono::seconds(120);

// VELMOD_APRSIS and its companions.
struct AprsIsSetting {
  bool enabled = false;
  std::string host, port;
  int passcode = -1;
  std::string filter;  // empty: none
};

class AprsIsLink : public Link {
 public:
  using Report = std::function<void(const std::string& line)>;

  // call: the station's call sign, the login; version: velmod's.
  AprsIsLink(AprsIsSetting setting, std::string call, std::string version, Report report)
      : setting_(std::move(setting)), call_(std::move(call)), version_(std::move(version)), report_(std::move(report)) {
    status_.name = "APRS-IS";
  }

  void ConnectWhenDue(SteadyTime now) override;
  std::chrono::milliseconds TimeUntilDue(SteadyTime now) const override;
  int fd() const override { return fd_.get(); }
  void Receive(const OnPacket& on_packet, SteadyTime now) override;
  void OnTick(SteadyTime now) override;
  base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) override;
  bool CanSend() const override { return fd_.valid() && verified_ == true; }
  LinkStatus status() const override { return status_; }

  // The station's call sign changed: the next login uses the new one (the
  // link is dropped and made again at once).
  void SetCallSign(std::string call, SteadyTime now);
  // Why nothing can be sent now, for the listener.
  std::string WhyNotSending() const;

 private:
  void Lost(const std::string& why, SteadyTime now);
  // The connection stands: send the login.
  void LogIn(base::UniqueFd fd, SteadyTime now);
  // No connection this time: try again after the backoff.
  void Failed(const std::string& why, SteadyTime now);
  void OnLine(std::string_view line, const OnPacket& on_packet);

  AprsIsSetting setting_;
  std::string call_, version_;
  Report report_;
  base::UniqueFd fd_;
  std::optional<base::TcpConnect> connecting_;  // a connection under way
  SteadyTime connect_deadline_{};
  aprs::AprsIsLineReader reader_;
  std::optional<bool> verified_;  // nullopt until the server answered the login
  bool said_unverified_ = false;
  bool had_link_ = false;
  velmod::Backoff backoff_;
  SteadyTime next_attempt_{}, last_line_{};
  LinkStatus status_;
};

}  // namespace velmod_runtime
