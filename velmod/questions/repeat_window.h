// Remembers keys for a fixed time, at a constant cost per key: velmod's
// memory of the questions it took, so that a repeat is not answered again.
// Keys expire in the order they were remembered; past max_entries the oldest
// are forgotten early, so memory stays bounded whatever is heard.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "velmod/questions/expiring_keys.h"

namespace velmod {

class RepeatWindow {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  RepeatWindow(std::chrono::steady_clock::duration window, std::size_t max_entries)
      : order_(window), max_entries_(max_entries) {}

  // Whether key was remembered less than the window ago.
  bool Contains(const std::string& key, TimePoint now) { return RememberedAt(key, now).has_value(); }
  // When key was last remembered, if less than the window ago.
  std::optional<TimePoint> RememberedAt(const std::string& key, TimePoint now);
  // Remembers key from now on (a key already remembered starts over).
  void Remember(const std::string& key, TimePoint now);
  std::size_t size() const { return latest_.size(); }

 private:
  // Forgets key unless it was remembered again after `at`.
  void Forget(const std::string& key, TimePoint at);

  ExpiringKeys order_;
  std::size_t max_entries_;
  std::unordered_map<std::string, TimePoint> latest_;  // key -> when last remembered
};

}  // namespace velmod
