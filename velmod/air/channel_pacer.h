// The pace of one radio channel (an engine's port, a TNC): everything velmod
// sends there but acknowledgements waits here for its turn. A 1200-baud
// channel carries about one message a second for all the stations on it,
// and velmod is one of them: by default at most 12 frames a minute and
// never two within 3 s, so that a burst (many answers due at a restart or
// when a link comes back, many askers at once, askers who never
// acknowledge) leaves the channel most of its time.
//
// What goes first: the copies of an answer, oldest first; then
// velmod's own replies ("?", privacy, "CALL p") and the beacon; then
// resends of parts not acknowledged, which leave a quarter of the budget
// in any minute (and at least two frames, an answer's two copies) to new
// answers (ResendShare). So a new answer never waits behind replies or
// resends: its wait is bounded by the answers ahead of it, however many
// askers never confirm. A resend of a part that already waits is not
// queued twice (an answer's own two copies are both sent), and a part the
// asker acknowledged while it waited never goes.
//
// At most MaxWaiting frames wait: past it the last in that order (the
// newest resend, else the newest reply or beacon, else the newest answer's
// copy) is dropped and handed back, to be counted and told.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "velmod/core/outgoing_frame.h"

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
// The frames a minute resends may take: the budget but a quarter of it,
// and at least two (an answer's two copies), left to new answers.
inline int ResendShare(const ChannelBudget& budget) {
  return std::max(1, budget.frames_per_minute - std::max(2, budget.frames_per_minute / 4));
}

class ChannelPacer {
 public:
  static constexpr std::size_t MaxWaiting = 100;

  explicit ChannelPacer(ChannelBudget budget = {}) : budget_(budget) {}

  // Queues the frame, after those of its kind due before it. Returns what
  // is not queued: the frame itself when a copy of the same message to the
  // same asker waits already (no loss: that one goes) is not returned;
  // what the bound dropped is, the frame or another.
  std::vector<OutgoingFrame> Add(OutgoingFrame frame);
  // The next frame, when the budget lets one go at now: it is counted as sent.
  std::optional<OutgoingFrame> Take(TimePoint now);
  // When the next frame may go; nullopt while none waits.
  std::optional<TimePoint> NextAt(TimePoint now) const;
  // The waiting frames `drop` says are no longer wanted, removed.
  std::vector<OutgoingFrame> Drop(const std::function<bool(const OutgoingFrame&)>& drop);
  std::size_t waiting() const { return queue_.size(); }

 private:
  // When the budget lets a frame of the kind go, from what went out lately.
  TimePoint FreeAt(TimePoint now, bool resend) const;
  // The frame that goes next, in the order above; end() while none waits.
  std::deque<OutgoingFrame>::const_iterator Next() const;

  ChannelBudget budget_;
  std::deque<OutgoingFrame> queue_;  // oldest first
  struct Went {
    TimePoint at;
    bool resend;
  };
  std::deque<Went> sent_;  // the last minute's
};

}  // namespace velmod
