// The questions waiting to be answered: new ones in turn by sender
// (FairQueue), and those whose answer did not go out yet, waiting for a
// retry or for their link (to stand, or to be done with the answer before).
// Every waiting question counts against the bound, whichever list it is
// on; a waiting question is only this record.
#pragma once

#include <chrono>
#include <cstddef>
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "velmod/air/fair_queue.h"
#include "velmod/core/taken_question.h"

namespace velmod {

// A question whose answer did not go out is tried again: at most
// MaxAnswerAttempts lookups in all, within MaxAnswerAge from when it was
// taken, each retry waiting RetryWait (doubled each time) and for its link.
inline constexpr int MaxAnswerAttempts = 5;
inline constexpr auto MaxAnswerAge = std::chrono::minutes(10);
inline constexpr auto RetryWait = std::chrono::seconds(5);

class AnswerQueue {
 public:
  void Push(TakenQuestion taken) {
    const std::string sender = taken.sender.text();
    queue_.Push(sender, std::move(taken));
  }
  // Keeps a question for another attempt after its backoff.
  void Retry(TakenQuestion taken, TimePoint now);
  // The next question to answer now: a retry that is due and whose link is
  // ready and free, else the next in turn whose link is free (one whose
  // link is not ready waits with the retries; one whose link is busy with
  // the answer before keeps its turn).
  using LinkTest = std::function<bool(const LinkId&)>;
  std::optional<TakenQuestion> NextDue(TimePoint now, const LinkTest& link_ready, const LinkTest& link_free);
  // The link stands again: what waits for it (on any of its ports) is due now.
  void LinkBack(const LinkId& link, TimePoint now);
  // Questions that waited past MaxAnswerAge, taken out.
  std::vector<TakenQuestion> TakeStale(TimePoint now);
  // Everything waiting, taken out (velmod stops).
  std::vector<TakenQuestion> TakeAll();
  std::size_t size() const { return queue_.size() + retrying_.size(); }

 private:
  FairQueue<TakenQuestion> queue_;
  std::deque<TakenQuestion> retrying_;  // in the order they failed
};

}  // namespace velmod
