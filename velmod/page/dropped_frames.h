// Frames dropped from a full radio queue, as a problem for the operator
// only when it lasts: one burst (a restart's answers all due at once)
// drains by itself, but frames dropped again and again for minutes mean
// more is due on the radio than its budget lets go, and answers are lost.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "velmod/page/status_problems.h"

namespace velmod {

class DroppedFramesWatch {
 public:
  // Drops for this long, no quiet gap between, make it a problem; it goes
  // once none was dropped for Quiet.
  static constexpr std::chrono::minutes Lasting{5}, Quiet{10};

  // The radio queues' count of frames dropped as it stands at `now`; the
  // problem while it lasts (since its first drop), else none.
  std::vector<Problem> Seen(std::uint64_t dropped_total, WallTime now);

 private:
  std::uint64_t total_ = 0;
  std::uint64_t before_ = 0;  // the count when the drops began
  WallTime first_{}, last_{};  // the first and the latest drop of these; epoch: none
};

}  // namespace velmod
