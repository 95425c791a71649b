/*
 * Keeps a count per sender in step with a queue of questions taken, oldest first; both public
 * methods expire old entries before they use the counts.
 */
#include "velmod/sender_limit.h"

namespace velmod {

void SenderLimit::Expire(TimePoint now) {
  while (!taken_.empty() && now - taken_.front().at >= window_) {
    const auto it = counts_.find(taken_.front().sender);
    if (--it->second == 0) counts_.erase(it);
    // Popped last, because the lookup above reads the sender from this entry.
    taken_.pop_front();
  }
}

bool SenderLimit::Allows(const std::string& sender, TimePoint now) {
  Expire(now);
  const auto it = counts_.find(sender);
  return it == counts_.end() || it->second < limit_;
}

void SenderLimit::Count(const std::string& sender, TimePoint now) {
  Expire(now);
  ++counts_[sender];
  taken_.push_back(Taken{now, sender});
}

}  // namespace velmod
