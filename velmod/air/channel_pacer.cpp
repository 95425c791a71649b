#include "velmod/air/channel_pacer.h"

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

// Its place in what goes first: an answer's copies, velmod's replies and the
// beacon, resends.
int Rank(const OutgoingFrame& frame) {
  switch (frame.kind) {
    case FrameKind::Answer: return 0;
    case FrameKind::Resend: return 2;
    default: return 1;
  }
}

}  // namespace

std::vector<OutgoingFrame> ChannelPacer::Add(OutgoingFrame frame) {
  if (std::any_of(queue_.begin(), queue_.end(), [&](const OutgoingFrame& w) { return SameMessage(w, frame); })) {
    return {};
  }
  const auto after = std::upper_bound(queue_.begin(), queue_.end(), frame.since,
                                      [](TimePoint since, const OutgoingFrame& w) { return since < w.since; });
  queue_.insert(after, std::move(frame));
  if (queue_.size() <= MaxWaiting) return {};
  // The last to go is dropped: the newest of the lowest rank.
  auto last = queue_.begin();
  for (auto at = queue_.begin(); at != queue_.end(); ++at) {
    if (Rank(*at) >= Rank(*last)) last = at;
  }
  std::vector<OutgoingFrame> dropped{std::move(*last)};
  queue_.erase(last);
  return dropped;
}

std::deque<OutgoingFrame>::const_iterator ChannelPacer::Next() const {
  auto next = queue_.end();
  for (auto at = queue_.begin(); at != queue_.end(); ++at) {
    if (next == queue_.end() || Rank(*at) < Rank(*next)) next = at;
  }
  return next;
}

TimePoint ChannelPacer::FreeAt(TimePoint now, bool resend) const {
  TimePoint at = now;
  if (!sent_.empty()) at = std::max(at, sent_.back().at + budget_.min_gap);
  if (budget_.frames_per_minute <= 0) return at;
  // The window holds the last minute's frames: the budget's oldest must
  // leave it first; for a resend, the oldest of the resends' share.
  const auto limit = [&](int most, auto counts) {
    std::vector<TimePoint> times;
    for (const auto& went : sent_) {
      if (now - went.at < kWindow && counts(went)) times.push_back(went.at);
    }
    if (static_cast<int>(times.size()) >= most) at = std::max(at, times[times.size() - most] + kWindow);
  };
  limit(budget_.frames_per_minute, [](const Went&) { return true; });
  if (resend) limit(ResendShare(budget_), [](const Went& went) { return went.resend; });
  return at;
}

std::optional<OutgoingFrame> ChannelPacer::Take(TimePoint now) {
  const auto next = Next();
  if (next == queue_.end()) return std::nullopt;
  const bool resend = Rank(*next) == 2;
  if (FreeAt(now, resend) > now) return std::nullopt;
  while (!sent_.empty() && now - sent_.front().at >= kWindow) sent_.pop_front();
  if (budget_.frames_per_minute > 0 || budget_.min_gap.count() > 0) sent_.push_back({now, resend});
  const auto at = queue_.begin() + (next - queue_.cbegin());
  OutgoingFrame frame = std::move(*at);
  queue_.erase(at);
  return frame;
}

std::optional<TimePoint> ChannelPacer::NextAt(TimePoint now) const {
  const auto next = Next();
  if (next == queue_.end()) return std::nullopt;
  return FreeAt(now, Rank(*next) == 2);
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
