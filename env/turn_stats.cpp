/*
 * Keeps the longest turn per second in a ring of sixty slots, indexed by the second modulo 60.
 * Record overwrites a slot left from an earlier minute, and Stats skips those not yet overwritten.
 */
#include "env/turn_stats.h"

#include <algorithm>

namespace env {
namespace {

std::int64_t SecondOf(SteadyTime at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

void TurnRecorder::Record(SteadyTime end, Duration took) {
  ++turns_;
  longest_ever_ = std::max(longest_ever_, took);
  const std::int64_t number = SecondOf(end);
  Second& slot = seconds_[static_cast<std::size_t>(number % 60)];
  // Second 125 falls in slot 5, where second 65 was: the old maximum must not survive.
  if (slot.number != number) slot = Second{number, {}};
  slot.longest = std::max(slot.longest, took);
}

TurnStats TurnRecorder::Stats(SteadyTime now) const {
  TurnStats stats;
  stats.longest_ever = longest_ever_;
  stats.turns = turns_;
  const std::int64_t current = SecondOf(now);
  for (const Second& slot : seconds_) {
    // At second 125 this accepts 66 to 125.
    if (slot.number > current - 60 && slot.number <= current) {
      stats.longest_last_minute = std::max(stats.longest_last_minute, slot.longest);
    }
  }
  return stats;
}

}  // namespace env
