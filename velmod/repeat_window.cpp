#include "velmod/repeat_window.h"

namespace velmod {

void RepeatWindow::ForgetOldest() {
  const Entry& oldest = order_.front();
  // A key remembered again later has a newer entry further back; only the
  // newest entry of a key forgets it.
  if (const auto it = latest_.find(oldest.key); it != latest_.end() && it->second == oldest.at) latest_.erase(it);
  order_.pop_front();
}

void RepeatWindow::Expire(TimePoint now) {
  while (!order_.empty() && now - order_.front().at >= window_) ForgetOldest();
}

bool RepeatWindow::Contains(const std::string& key, TimePoint now) {
  Expire(now);
  return latest_.contains(key);
}

void RepeatWindow::Remember(const std::string& key, TimePoint now) {
  Expire(now);
  latest_[key] = now;
  order_.push_back(Entry{now, key});
  while (order_.size() > max_entries_) ForgetOldest();
}

}  // namespace velmod
