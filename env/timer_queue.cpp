/*
 * Keeps each timer in two maps: due_ orders ids by time, timers_ holds the callback by id. Add
 * fills both and Cancel empties both. RunDue first takes the due ids out of due_, then looks each
 * up in timers_, so a callback can still cancel a later one of the same batch.
 */
#include "env/timer_queue.h"

namespace env {

Env::TimerId TimerQueue::Add(SteadyTime due, Env::Callback callback) {
  const Env::TimerId id = next_id_++;
  timers_.emplace(id, std::make_pair(due, std::move(callback)));
  due_.emplace(due, id);
  return id;
}

void TimerQueue::Cancel(Env::TimerId id) {
  const auto timer = timers_.find(id);
  if (timer == timers_.end()) return;
  // Timers may share a due time, so the id picks the right entry.
  const auto [first, last] = due_.equal_range(timer->second.first);
  for (auto it = first; it != last; ++it) {
    if (it->second == id) {
      due_.erase(it);
      break;
    }
  }
  timers_.erase(timer);
}

std::optional<SteadyTime> TimerQueue::NextDue() const {
  if (due_.empty()) return std::nullopt;
  return due_.begin()->first;
}

int TimerQueue::RunDue(SteadyTime now) {
  std::vector<Env::TimerId> due;
  for (auto it = due_.begin(); it != due_.end() && it->first <= now; it = due_.erase(it)) due.push_back(it->second);
  int ran = 0;
  for (const Env::TimerId id : due) {
    const auto timer = timers_.find(id);
    if (timer == timers_.end()) continue;  // cancelled by an earlier callback
    // Moved out and erased first, so the callback may add or cancel timers, even its own id, while
    // it runs.
    Env::Callback callback = std::move(timer->second.second);
    timers_.erase(timer);
    callback();
    ++ran;
  }
  return ran;
}

}  // namespace env
