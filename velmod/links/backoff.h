// The wait between attempts to reach a peer (the engine, a TNC, an APRS-IS
// server): 1 s after the first failure, doubling to at most 30 s; Reset
// once a link has shown it holds (velmod_runtime::Link: stood a minute, or
// carried an answer), so that a peer that accepts and closes at once is not
// tried every second.
#pragma once

#include <algorithm>
#include <chrono>

namespace velmod_runtime {

class Backoff {
 public:
  static constexpr std::chrono::seconds First{1};
  static constexpr std::chrono::seconds Longest{30};

  // The wait before the next attempt after a failed one.
  std::chrono::seconds NextWait() {
    const auto wait = wait_;
    wait_ = std::min(wait_ * 2, Longest);
    return wait;
  }
  void Reset() { wait_ = First; }

 private:
  std::chrono::seconds wait_ = First;
};

}  // namespace velmod_runtime
