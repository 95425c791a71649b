// At most `limit` questions taken from one sender within a window of time,
// at a constant cost per question: two automatic stations that answer each
// other fall silent, and one busy sender cannot hold the transmitter.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "velmod/questions/expiring_keys.h"

namespace velmod {

class SenderLimit {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  SenderLimit(std::size_t limit, std::chrono::steady_clock::duration window) : limit_(limit), taken_(window) {}

  // Whether one more question from sender may be taken now.
  bool Allows(const std::string& sender, TimePoint now);
  // Counts a question taken from sender now.
  void Count(const std::string& sender, TimePoint now);
  // When sender may ask again: when the oldest question counted of it
  // leaves the window (now when none is counted).
  TimePoint FreeAt(const std::string& sender, TimePoint now) const {
    const auto first = taken_.FirstOf(sender);
    return first ? *first + taken_.window() : now;
  }

 private:
  void Expire(TimePoint now);

  std::size_t limit_;
  ExpiringKeys taken_;                                   // senders, in the order taken
  std::unordered_map<std::string, std::size_t> counts_;  // sender -> questions taken within the window
};

}  // namespace velmod
