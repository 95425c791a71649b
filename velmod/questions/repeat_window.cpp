#include "velmod/questions/repeat_window.h"

namespace velmod {

void RepeatWindow::Forget(const std::string& key, TimePoint at) {
  // A key remembered again later has a newer entry further back; only the
  // newest entry of a key forgets it.
  if (const auto it = latest_.find(key); it != latest_.end() && it->second == at) latest_.erase(it);
}

std::optional<RepeatWindow::TimePoint> RepeatWindow::RememberedAt(const std::string& key, TimePoint now) {
  order_.Expire(now, [this](const std::string& k, TimePoint at) { Forget(k, at); });
  const auto it = latest_.find(key);
  if (it == latest_.end()) return std::nullopt;
  return it->second;
}

void RepeatWindow::Remember(const std::string& key, TimePoint now) {
  const auto forget = [this](const std::string& k, TimePoint at) { Forget(k, at); };
  order_.Expire(now, forget);
  latest_[key] = now;
  order_.Add(key, now);
  while (order_.size() > max_entries_) order_.DropOldest(forget);
}

}  // namespace velmod
