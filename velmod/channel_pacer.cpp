#include "velmod/channel_pacer.h"

#include <algorithm>

namespace velmod {
namespace {

constexpr auto kWindow = std::chrono::minutes(1);

// The two copies of a part are both its answer (the second is there for
// a lossy channel), so they are never one; any other copy of a message
// that waits already would only repeat it.
bool SameMessage(const OutgoingFrame& waiting, const OutgoingFrame& frame) {
  return frame.kind != FrameKind::Answer && !frame.number.empty() && waiting.number == frame.number &&
         waiting.to == frame.to && waiting.link == frame.link;
}

}  // namespace

bool ChannelPacer::Add(OutgoingFrame frame) {
  if (std::any_of(queue_.begin(), queue_.end(), [&](const OutgoingFrame& w) { return SameMessage(w, frame); })) {
    return false;
  }
  const auto after = std::upper_bound(queue_.begin(), queue_.end(), frame.since,
                                      [](TimePoint since, const OutgoingFrame& w) { return since < w.since; });
  queue_.insert(after, std::move(frame));
  return true;
}

TimePoint ChannelPacer::FreeAt(TimePoint now) const {
  TimePoint at = now;
  if (!sent_.empty()) at = std::max(at, sent_.back() + budget_.min_gap);
  // The window holds the last minute's frames: the budget's oldest must
  // leave it first.
  const auto in_window = std::find_if(sent_.begin(), sent_.end(), [&](TimePoint t) { return now - t < kWindow; });
  const auto count = sent_.end() - in_window;
  if (budget_.frames_per_minute > 0 && count >= budget_.frames_per_minute) {
    at = std::max(at, *(sent_.end() - budget_.frames_per_minute) + kWindow);
  }
  return at;
}

std::optional<OutgoingFrame> ChannelPacer::Take(TimePoint now) {
  if (queue_.empty() || FreeAt(now) > now) return std::nullopt;
  while (!sent_.empty() && now - sent_.front() >= kWindow) sent_.pop_front();
  if (budget_.frames_per_minute > 0 || budget_.min_gap.count() > 0) sent_.push_back(now);
  OutgoingFrame frame = std::move(queue_.front());
  queue_.pop_front();
  return frame;
}

std::optional<TimePoint> ChannelPacer::NextAt(TimePoint now) const {
  if (queue_.empty()) return std::nullopt;
  return FreeAt(now);
}

std::vector<OutgoingFrame> ChannelPacer::Drop(const std::function<bool(const OutgoingFrame&)>& drop) {
  std::vector<OutgoingFrame> dropped;
  for (auto at = queue_.begin(); at != queue_.end();) {
    if (drop(*at)) {
      dropped.push_back(std::move(*at));
      at = queue_.erase(at);
    } else {
      ++at;
    }
  }
  return dropped;
}

}  // namespace velmod
