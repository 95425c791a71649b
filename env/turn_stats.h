// The loop's turn times: the longest since start and the longest in the
// last minute, kept in constant memory (the longest of each of the last
// sixty seconds).
#pragma once

#include <array>
#include <cstdint>

#include "env/env.h"

namespace env {

class TurnRecorder {
 public:
  // A turn that ended at `end` and took `took`.
  void Record(SteadyTime end, Duration took);
  TurnStats Stats(SteadyTime now) const;

 private:
  struct Second {
    std::int64_t number = -1;  // seconds of the steady clock
    Duration longest{};
  };
  std::array<Second, 60> seconds_{};
  Duration longest_ever_{};
  std::uint64_t turns_ = 0;
};

}  // namespace env
