// velmod's link to the packet engine (Dire Wolf) kept up: connects when due,
// hears every UI frame the engine receives, sends acknowledgements and
// answers, and after a failure or a lost link waits by velmod::Backoff
// before the next attempt.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/engine_address.h"
#include "engine/monitor_link.h"
#include "velmod/backoff.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

class PacketEngineLink : public Link {
 public:
  using Report = std::function<void(const std::string& line)>;

  // listening_for: the station's call sign, for the report lines.
  PacketEngineLink(engine::EngineAddress address, std::string listening_for, Report report)
      : address_(std::move(address)), listening_for_(std::move(listening_for)), report_(std::move(report)) {}

  void ConnectWhenDue(SteadyTime now) override;
  std::chrono::milliseconds TimeUntilDue(SteadyTime now) const override;
  int fd() const override { return link_ ? link_->fd() : -1; }
  void Receive(const OnPacket& on_packet, SteadyTime now) override;
  base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) override;
  bool CanSend() const override { return link_ != nullptr; }
  LinkStatus status() const override { return status_; }

  void SetListeningFor(std::string call_sign) { listening_for_ = std::move(call_sign); }

 private:
  void Lost(const std::string& why, SteadyTime now);

  engine::EngineAddress address_;
  std::string listening_for_;
  Report report_;
  std::unique_ptr<engine::MonitorLink> link_;
  bool had_link_ = false;
  velmod::Backoff backoff_;
  SteadyTime next_attempt_{};
  LinkStatus status_ = [] {
    LinkStatus status;
    status.name = "engine";
    return status;
  }();
};

}  // namespace velmod_runtime
