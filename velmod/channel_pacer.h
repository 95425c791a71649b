// The pace of one radio channel (an engine's port, a TNC): everything velmod
// sends there but acknowledgements waits here for its turn. A 1200-baud
// channel carries about one message a second for all the stations on it,
// and velmod is one of them: by default at most 12 frames a minute and
// never two within 3 s, so that a burst (many answers due at a restart or
// when a link comes back, many askers at once, askers who never
// acknowledge) leaves the channel most of its time. The oldest frame goes
// first; a resend of a part that already waits is not queued twice (an
// answer's own two copies are both sent), and a part the asker acknowledged while
// it waited never goes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "velmod/outgoing_frame.h"

namespace velmod {

// 0 and 0: no budget (APRS-IS, where no channel is shared).
struct ChannelBudget {
  int frames_per_minute = 12;
  std::chrono::milliseconds min_gap{3000};
  // frames_per_minute, never two within 3 s, or the minute's share of
  // each frame where that is shorter (a faster channel, 9600 baud, takes
  // more than 20 a minute).
  static ChannelBudget PerMinute(int frames) {
    return {frames, std::min(std::chrono::milliseconds(3000), std::chrono::milliseconds(60000 / frames))};
  }
};

class ChannelPacer {
 public:
  explicit ChannelPacer(ChannelBudget budget = {}) : budget_(budget) {}

  // Queues the frame, after those due before it; false (and not queued)
  // when it is no copy of an answer and a copy of the same message to the
  // same asker waits already.
  bool Add(OutgoingFrame frame);
  // The next frame, when the budget lets one go at now: it is counted as sent.
  std::optional<OutgoingFrame> Take(TimePoint now);
  // When the next frame may go; nullopt while none waits.
  std::optional<TimePoint> NextAt(TimePoint now) const;
  // The waiting frames `drop` says are no longer wanted, removed.
  std::vector<OutgoingFrame> Drop(const std::function<bool(const OutgoingFrame&)>& drop);
  std::size_t waiting() const { return queue_.size(); }

 private:
  // When the budget lets the next frame go, from what went out lately.
  TimePoint FreeAt(TimePoint now) const;

  ChannelBudget budget_;
  std::deque<OutgoingFrame> queue_;  // oldest first
  std::deque<TimePoint> sent_;       // the last minute's
};

}  // namespace velmod
