// Keys in the order they came, each forgotten a fixed time after it came, at
// a constant cost per key: the one mechanism behind velmod's memory of
// questions (RepeatWindow) and its count per sender (SenderLimit).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace velmod {

class ExpiringKeys {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  explicit ExpiringKeys(Duration window) : window_(window) {}

  void Add(std::string key, TimePoint at) { order_.push_back(Entry{at, std::move(key)}); }
  // Forgets every key that came a window or more before now, oldest first,
  // calling forget(key, when_it_came) for each.
  template <class Forget>
  void Expire(TimePoint now, Forget&& forget) {
    while (!order_.empty() && now - order_.front().at >= window_) DropOldest(forget);
  }
  // Forgets the oldest key now, whatever its age.
  template <class Forget>
  void DropOldest(Forget&& forget) {
    forget(order_.front().key, order_.front().at);
    order_.pop_front();
  }
  std::size_t size() const { return order_.size(); }
  // When the earliest key that is `key` came (a walk over the keys: for
  // what is rare); nullopt when none is.
  std::optional<TimePoint> FirstOf(const std::string& key) const {
    for (const auto& entry : order_) {
      if (entry.key == key) return entry.at;
    }
    return std::nullopt;
  }
  Duration window() const { return window_; }

 private:
  struct Entry {
    TimePoint at;
    std::string key;
  };
  Duration window_;
  std::deque<Entry> order_;  // in the order added
};

}  // namespace velmod
