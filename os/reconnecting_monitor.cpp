/*
 * Keeps one link alive from calls made by an outside loop: TimeUntilDue tells how long to sleep,
 * ConnectWhenDue opens the link, Receive drains it and drops it on failure. link_ being null is
 * the sole mark of "down", and next_attempt_ matters only then.
 */
#include "os/reconnecting_monitor.h"

#include <algorithm>

namespace os {

void ReconnectingMonitor::ConnectWhenDue(TimePoint now) {
  // next_attempt_ starts at the clock's epoch, so the first call tries at once.
  if (link_ || now < next_attempt_) return;
  std::string error;
  link_ = engine::MonitorLink::Open(address_, &error);
  if (link_) {
    report_(std::string(had_link_ ? "link restored" : "listening") + " on the engine at " + address_.host +
            " port " + address_.port + " for messages to " + what_);
    had_link_ = true;
    backoff_.Reset();
    return;
  }
  const auto wait = backoff_.NextWait();
  problem_ = "engine not reachable (" + error + ")";
  report_("engine not reachable (" + error + "); trying again in " + std::to_string(wait.count()) + " s");
  next_attempt_ = now + wait;
}

std::chrono::milliseconds ReconnectingMonitor::TimeUntilDue(TimePoint now) const {
  if (link_ || now >= next_attempt_) return std::chrono::milliseconds(0);
  // Rounded up so that a caller sleeping this long does not wake just before the attempt is due.
  return std::chrono::ceil<std::chrono::milliseconds>(next_attempt_ - now);
}

void ReconnectingMonitor::Receive(const std::function<void(const std::string& raw)>& on_raw_frame, TimePoint now) {
  if (!link_) return;
  std::string error;
  if (link_->Receive(on_raw_frame, &error)) return;
  problem_ = "link lost (" + error + ")";
  report_("link lost (" + error + "); reconnecting");
  link_.reset();
  // NextWait is not used here: the backoff was reset when this link opened, and only failed
  // attempts lengthen it.
  next_attempt_ = now + velmod::Backoff::First;
}

bool ReconnectingMonitor::Send(const std::string& from, const aprs::AddressPath& path, const std::string& info,
                               std::string* error) {
  if (!link_) {
    *error = "no link to the engine";
    return false;
  }
  return link_->Send(from, path, info, error);
}

}  // namespace os
