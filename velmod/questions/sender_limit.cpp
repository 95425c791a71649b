/*
 * Keeps a count per sender in step with the queue of questions taken: Count adds to both, Expire
 * takes from both.
 */
#include "velmod/questions/sender_limit.h"

namespace velmod {

void SenderLimit::Expire(TimePoint now) {
  taken_.Expire(now, [this](const std::string& sender, TimePoint) {
    // Count put this sender in the map with the queued entry, so the find succeeds.
    const auto it = counts_.find(sender);
    if (--it->second == 0) counts_.erase(it);
  });
}

bool SenderLimit::Allows(const std::string& sender, TimePoint now) {
  Expire(now);
  const auto it = counts_.find(sender);
  return it == counts_.end() || it->second < limit_;
}

void SenderLimit::Count(const std::string& sender, TimePoint now) {
  Expire(now);
  ++counts_[sender];
  taken_.Add(sender, now);
}

}  // namespace velmod
