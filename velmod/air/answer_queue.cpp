/*
 * Feeds two lists into one stream of due questions: new ones from the fair queue, and retrying_,
 * which is searched first. A new question whose link is not ready moves to retrying_, where its
 * age and its link's return are watched.
 */
#include "velmod/air/answer_queue.h"

#include <algorithm>

namespace velmod {

void AnswerQueue::Retry(TakenQuestion taken, TimePoint now) {
  // Attempts 1, 2, 3 and 4 give waits of 5, 10, 20 and 40 s; the max keeps the shift from going
  // negative when attempts is 0.
  taken.not_before = now + RetryWait * (1 << std::max(0, taken.attempts - 1));
  retrying_.push_back(std::move(taken));
}

std::optional<TakenQuestion> AnswerQueue::NextDue(TimePoint now, const LinkTest& link_ready, const LinkTest& link_free) {
  for (auto it = retrying_.begin(); it != retrying_.end(); ++it) {
    if (it->not_before <= now && link_free(it->link) && link_ready(it->link)) {
      TakenQuestion due = std::move(*it);
      retrying_.erase(it);
      return due;
    }
  }
  while (auto next = queue_.PopFirst([&](const TakenQuestion& q) { return link_free(q.link); })) {
    if (link_ready(next->link)) return next;
    // Due at once, with no attempt counted: only the link holds it back.
    next->not_before = now;
    retrying_.push_back(std::move(*next));
  }
  return std::nullopt;
}

void AnswerQueue::LinkBack(const LinkId& link, TimePoint now) {
  for (auto& waiting : retrying_) {
    if (waiting.link.SameConnection(link)) waiting.not_before = now;
  }
}

std::vector<TakenQuestion> AnswerQueue::TakeStale(TimePoint now) {
  std::vector<TakenQuestion> stale;
  for (auto it = retrying_.begin(); it != retrying_.end();) {
    if (now - it->taken_at < MaxAnswerAge) {
      ++it;
      continue;
    }
    stale.push_back(std::move(*it));
    it = retrying_.erase(it);
  }
  return stale;
}

std::vector<TakenQuestion> AnswerQueue::TakeAll() {
  std::vector<TakenQuestion> all;
  while (auto next = queue_.Pop()) all.push_back(std::move(*next));
  for (auto& waiting : retrying_) all.push_back(std::move(waiting));
  retrying_.clear();
  return all;
}

}  // namespace velmod
