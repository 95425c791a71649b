// At most `most` of something in any `window` of time, counted as it is
// spent: the frames velmod sends on one link for what is no lookup (a
// minute's share of the channel), the calls a station's own privacy
// request adds to the operator's list in an hour. Bounded: it remembers at
// most `most` times.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace velmod {

class WindowBudget {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  WindowBudget(std::size_t most, Duration window) : most_(most), window_(window) {}

  // Whether n more fit in the window ending at now.
  bool Allows(std::size_t n, TimePoint now) {
    while (!spent_.empty() && now - spent_.front() >= window_) spent_.pop_front();
    return spent_.size() + n <= most_;
  }
  // n spent at now (only what Allows let through).
  void Spend(std::size_t n, TimePoint now) {
    for (std::size_t i = 0; i < n && spent_.size() < most_; ++i) spent_.push_back(now);
  }
  std::size_t most() const { return most_; }

 private:
  std::size_t most_;
  Duration window_;
  std::deque<TimePoint> spent_;  // oldest first
};

}  // namespace velmod
