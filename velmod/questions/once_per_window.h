// Whether something is the first of its key within a window of time: a
// blocked sender said in the log once an hour, the usage reply sent to a
// sender once in 30 minutes. Bounded: past `most` keys the oldest is
// forgotten, so a flood of new senders costs memory in proportion to the
// bound, not to the flood.
#pragma once

#include <chrono>
#include <cstddef>
#include <set>
#include <string>

#include "velmod/questions/expiring_keys.h"

namespace velmod {

class OncePerWindow {
 public:
  using TimePoint = ExpiringKeys::TimePoint;

  explicit OncePerWindow(ExpiringKeys::Duration window, std::size_t most = 10000) : order_(window), most_(most) {}

  // True when `key` came for the first time in the window ending at now
  // (and from now on it is remembered for a window); false for the rest.
  bool First(const std::string& key, TimePoint now) {
    const auto forget = [this](const std::string& k, TimePoint) { seen_.erase(k); };
    order_.Expire(now, forget);
    if (!seen_.insert(key).second) return false;
    order_.Add(key, now);
    if (order_.size() > most_) order_.DropOldest(forget);
    return true;
  }

 private:
  ExpiringKeys order_;
  std::set<std::string> seen_;
  std::size_t most_;
};

}  // namespace velmod
