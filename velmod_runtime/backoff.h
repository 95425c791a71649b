// The wait between attempts to reach a peer (the engine, an APRS-IS
// server): 1 s after the first failure, doubling to at most 30 s, back to
// 1 s once a link stands.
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
