/*
 * Turns each input into a list of actions for the caller to carry out: the methods collect them in
 * out_ through Do, and Done hands the list over and leaves it empty. A question goes from queue_
 * to answering_ when its LookUp is issued, and the caller's report (Failed, NotOut or Went) frees
 * the link so that StartNext can fill it again. SettleQuestion is issued where a question ends
 * without an answer; one that is kept for later gets none.
 */
#include "velmod/air/answer_scheduler.h"

#include <utility>

#include "velmod/core/time_text.h"

namespace velmod {
namespace {

// "1 attempt", "2 attempts".
template <typename N>
std::string Counted(N n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Actions AnswerScheduler::Add(TakenQuestion taken, TimePoint now) {
  queue_.Push(std::move(taken));
  StartNext(now);
  return Done();
}

void AnswerScheduler::GiveUp(const TakenQuestion& taken, const std::string& why) {
  Do(EventOf(QuestionEventKind::GivenUp, taken, why));
  Do(SettleQuestion{taken.id});
}

void AnswerScheduler::StartNext(TimePoint now) {
  if (shut_down_ || view_.AnswersHeldBack()) return;
  // A link answers one question at a time: the next waits until the first
  // copies of the one before are out.
  const auto link_free = [this](const LinkId& link) { return !answering_.contains(link); };
  const auto link_ready = [this](const LinkId& link) { return view_.WhyLinkCannotSend(link).empty(); };
  // Each pass either gives a question up or marks its link busy, so the loop ends once no free
  // link has a due question.
  while (auto next = queue_.NextDue(now, link_ready, link_free)) {
    if (next->asked_of != station_.call_sign) {
      // Asked of another call: answering it from this one would be an
      // answer from a station nobody asked.
      GiveUp(*next, "asked of " + next->asked_of.text() + ", but the station is now " + station_.call_sign.text());
      continue;
    }
    // A first attempt is made however long the question waited its turn; the age bound applies
    // here only to repeats.
    if (next->attempts > 0 && now - next->taken_at >= MaxAnswerAge) {
      GiveUp(*next, "not answered within " + MinutesText(MaxAnswerAge) + " of being asked, after " +
                        Counted(next->attempts, "attempt", "attempts"));
      continue;
    }
    ++next->attempts;
    // The copy is stored before the move below empties *next; from here link_free refuses this
    // link.
    answering_.insert_or_assign(next->link, *next);
    Do(LookUp{std::move(*next)});
  }
}

Actions AnswerScheduler::Started(const TakenQuestion& taken) {
  // The id is compared so that a report on a question the link no longer holds changes nothing.
  if (const auto at = answering_.find(taken.link); at != answering_.end() && at->second.id == taken.id) {
    at->second.air_form = taken.air_form;
  }
  Do(Note("looking up " + taken.who() +
          (taken.attempts > 1 ? " (attempt " + std::to_string(taken.attempts) + ")" : "") +
          (taken.air_form.empty() ? "" : "; its answer in " + taken.air_form)));
  return Done();
}

Actions AnswerScheduler::Failed(const TakenQuestion& taken, const std::string& why, TimePoint now) {
  // Freed before StartNext, which would otherwise see the link as busy and pass over its next
  // question.
  answering_.erase(taken.link);
  Do(EventOf(QuestionEventKind::Failed, taken, why));
  Do(SettleQuestion{taken.id});
  StartNext(now);
  return Done();
}

Actions AnswerScheduler::NotOut(TakenQuestion taken, const std::string& why, TimePoint now) {
  answering_.erase(taken.link);
  RetryOrGiveUp(std::move(taken), why, now);
  StartNext(now);
  return Done();
}

Actions AnswerScheduler::Went(const TakenQuestion& taken, TimePoint now) {
  // A late report on an earlier question must not free a link that is busy with another.
  if (const auto at = answering_.find(taken.link); at != answering_.end() && at->second.id == taken.id) {
    answering_.erase(at);
  }
  StartNext(now);
  return Done();
}

void AnswerScheduler::RetryOrGiveUp(TakenQuestion taken, const std::string& why, TimePoint now) {
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - taken.taken_at);
  // The fifth failed attempt, or an age of 10 minutes, ends it even during shutdown, since this
  // comes before the shut_down_ test.
  if (taken.attempts >= MaxAnswerAttempts || now - taken.taken_at >= MaxAnswerAge) {
    return GiveUp(taken, why + "; after " + Counted(taken.attempts, "attempt", "attempts") + " in " +
                             std::to_string(age.count()) + " s");
  }
  if (shut_down_) {
    // Still kept: the next velmod answers it.
    return Do(Note("question from " + taken.who() + " not answered yet: " + why + "; kept for velmod's next start"));
  }
  Do(EventOf(QuestionEventKind::WillRetry, taken,
             why + "; attempt " + std::to_string(taken.attempts) + " of " + std::to_string(MaxAnswerAttempts) +
                 ", tried again once the " + LinkName(taken.link) + " link stands"));
  queue_.Retry(std::move(taken), now);
}

Actions AnswerScheduler::OnTick(TimePoint now) {
  // Stale questions leave before StartNext, which would still look up one parked with 0 attempts.
  for (const auto& stale : queue_.TakeStale(now)) {
    GiveUp(stale, "its link (" + LinkName(stale.link) + ") could not answer it within " + MinutesText(MaxAnswerAge) +
                      " of being asked, after " + Counted(stale.attempts, "attempt", "attempts"));
  }
  StartNext(now);
  return Done();
}

Actions AnswerScheduler::LinkBack(const LinkId& link, TimePoint now) {
  queue_.LinkBack(link, now);
  StartNext(now);
  return Done();
}

Actions AnswerScheduler::Shutdown() {
  // From here StartNext does nothing, but answering_ is left alone, so reports on answers under
  // way are still handled.
  shut_down_ = true;
  // What waits stays kept: the next velmod answers it.
  if (const auto waiting = queue_.TakeAll(); !waiting.empty()) {
    Do(Note(Counted(waiting.size(), "question", "questions") + " acknowledged and not answered yet: kept for "
            "velmod's next start"));
  }
  return Done();
}

std::string AnswerScheduler::AnsweringText() const {
  std::string text;
  for (const auto& [link, taken] : answering_) text += (text.empty() ? "" : ", ") + taken.who();
  return text;
}

}  // namespace velmod
