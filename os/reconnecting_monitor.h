// velmod's link to the engine kept up: connects when due, and after a
// failure or a lost link waits by velmod::Backoff before the next attempt.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/monitor_link.h"
#include "velmod/backoff.h"

namespace os {

class ReconnectingMonitor {
 public:
  using Report = std::function<void(const std::string& line)>;
  using TimePoint = std::chrono::steady_clock::time_point;

  // what: the station call sign the link listens for, for the report lines.
  ReconnectingMonitor(engine::EngineAddress address, std::string what, Report report)
      : address_(std::move(address)), what_(std::move(what)), report_(std::move(report)) {}

  // Connects when no link stands and the wait has passed; reports either way.
  void ConnectWhenDue(TimePoint now);
  // How long until the next attempt is due (zero when connected or due).
  std::chrono::milliseconds TimeUntilDue(TimePoint now) const;

  bool connected() const { return link_ != nullptr; }
  // Why the link is down (the last failure), for the status page.
  const std::string& problem() const { return problem_; }
  // The link's socket, -1 when none stands.
  int fd() const { return link_ ? link_->fd() : -1; }
  // Reads what arrived; a lost link is reported and the next attempt is due
  // a second later.
  void Receive(const std::function<void(const std::string& raw)>& on_raw_frame, TimePoint now);
  // Sends an APRS message; false with *error when no link stands or it failed.
  bool Send(const std::string& from, const aprs::AddressPath& path, const std::string& info, std::string* error);

 private:
  engine::EngineAddress address_;
  std::string what_;
  Report report_;
  std::unique_ptr<engine::MonitorLink> link_;
  bool had_link_ = false;
  std::string problem_ = "not connected yet";
  velmod::Backoff backoff_;
  TimePoint next_attempt_{};
};

}  // namespace os
