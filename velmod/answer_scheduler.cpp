/*
 * Picks the question velmo answers next and decides what follows when a run fails. A new question,
 * a failed start, a velmo's end, a tick and a returning link all lead to StartNext, which asks for
 * one velmo at most. The question travels inside StartVelmo, out of the queue, and comes back
 * through Started or OnVelmoEnded. From there it is settled, put back for another attempt, or,
 * after Shutdown, left as kept.
 */
#include "velmod/answer_scheduler.h"

#include <utility>

#include "velmod/time_text.h"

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
  if (view_.VelmoRunning() || shut_down_) return;
  const auto link_ready = [this](const LinkId& link) { return view_.WhyLinkCannotSend(link).empty(); };
  // A question given up here does not use up the turn: the loop goes on until one can start or
  // none is due.
  while (auto next = queue_.NextDue(now, link_ready)) {
    if (next->asked_of != station_.call_sign) {
      // Asked of another call: answering it from this one would be an
      // answer from a station nobody asked.
      GiveUp(*next, "asked of " + next->asked_of.text() + ", but the station is now " + station_.call_sign.text());
      continue;
    }
    // Age alone does not end a question here: one that has not had an attempt still gets its
    // first, however long it waited behind others.
    if (next->attempts > 0 && now - next->taken_at >= MaxAnswerAge) {
      GiveUp(*next, "not answered within " + MinutesText(MaxAnswerAge) + " of being asked, after " +
                        Counted(next->attempts, "attempt", "attempts"));
      continue;
    }
    // Counted before the start is known to work, so a velmo that could not be started costs an
    // attempt as well.
    ++next->attempts;
    return Do(StartVelmo{std::move(*next)});
  }
}

Actions AnswerScheduler::Started(TakenQuestion taken, const base::Status& started, TimePoint now) {
  if (started) {
    Do(Note("velmo started for " + taken.who() +
            (taken.attempts > 1 ? " (attempt " + std::to_string(taken.attempts) + ")" : "") +
            (taken.air_form.empty() ? "" : "; its answer in " + taken.air_form)));
    return Done();
  }
  Do(Note("velmo could not be started for " + taken.who() + ": " + started.error().message()));
  RetryOrGiveUp(std::move(taken), "velmo could not be started: " + started.error().message(), now);
  StartNext(now);
  return Done();
}

void AnswerScheduler::RetryOrGiveUp(TakenQuestion taken, const std::string& why, TimePoint now) {
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - taken.taken_at);
  // The attempt that just failed is already in the count. Both limits are checked before
  // shut_down_, so a question that has used them up is settled even during a shutdown and not left
  // to the next start.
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
                 ", run again once the " + LinkName(taken.link) + " link stands"));
  queue_.Retry(std::move(taken), now);
}

Actions AnswerScheduler::OnVelmoEnded(TakenQuestion taken, const VelmoEnding& ending, TimePoint now) {
  Do(Note("velmo for " + taken.who() + " " + ending.Text()));
  if (ending.answered()) {
    Do(EventOf(QuestionEventKind::Answered, taken, "", false));
    Do(SettleQuestion{taken.id});
  } else if (ending.worth_retrying()) {
    RetryOrGiveUp(std::move(taken), "velmo " + ending.Text(), now);
  } else {
    Do(EventOf(QuestionEventKind::Failed, taken, ending.Text(), false));
    Do(SettleQuestion{taken.id});
  }
  // Does nothing while the view still reports a velmo running, so the end must be passed on only
  // once the view no longer does.
  StartNext(now);
  return Done();
}

Actions AnswerScheduler::OnTick(TimePoint now) {
  for (const auto& stale : queue_.TakeStale(now)) {
    GiveUp(stale, "its link (" + LinkName(stale.link) + ") did not stand within " + MinutesText(MaxAnswerAge) +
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
  // A velmo still running may end after this: OnVelmoEnded then handles its question as usual, but
  // StartNext starts no other.
  shut_down_ = true;
  // What waits stays kept: the next velmod answers it.
  if (const auto waiting = queue_.TakeAll(); !waiting.empty()) {
    Do(Note(Counted(waiting.size(), "question", "questions") + " acknowledged and not answered yet: kept for "
            "velmod's next start"));
  }
  return Done();
}

}  // namespace velmod
