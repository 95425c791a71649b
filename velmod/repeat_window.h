// Remembers keys for a fixed time, at a constant cost per key: velmod's
// memory of the questions it took, so that a repeat is not answered again.
// Keys expire in the order they were remembered; past max_entries the oldest
// are forgotten early, so memory stays bounded whatever is heard.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

namespace velmod {

class RepeatWindow {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  RepeatWindow(std::chrono::steady_clock::duration window, std::size_t max_entries)
      : window_(window), max_entries_(max_entries) {}

  // Whether key was remembered less than the window ago.
  bool Contains(const std::string& key, TimePoint now);
  // Remembers key from now on (a key already remembered starts over).
  void Remember(const std::string& key, TimePoint now);
  std::size_t size() const { return latest_.size(); }

 private:
  void Expire(TimePoint now);
  void ForgetOldest();

  std::chrono::steady_clock::duration window_;
  std::size_t max_entries_;
  struct Entry {
    TimePoint at;
    std::string key;
  };
  std::deque<Entry> order_;                           // in the order remembered
  std::unordered_map<std::string, TimePoint> latest_;  // key -> when last remembered
};

}  // namespace velmod
