#include "velmod/answer_scheduler.h"

#include <utility>

namespace velmod {
namespace {

std::string Minutes(std::chrono::steady_clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(d).count()) + " min";
}

}  // namespace

void AnswerScheduler::Add(TakenQuestion taken, TimePoint now) {
  queue_.Push(std::move(taken));
  StartNext(now);
}

void AnswerScheduler::GiveUp(const TakenQuestion& taken, const std::string& why) {
  actions_.OnEvent(EventOf(QuestionEventKind::GivenUp, taken, why));
  actions_.Settled(taken);
}

void AnswerScheduler::StartNext(TimePoint now) {
  while (!actions_.VelmoRunning() && !shut_down_) {
    const bool ready[ViaCount] = {actions_.WhyLinkCannotSend(Via::Radio).empty(),
                                  actions_.WhyLinkCannotSend(Via::AprsIs).empty()};
    auto next = queue_.NextDue(now, ready);
    if (!next) return;
    if (next->asked_of.text() != station_.call_sign) {
      // Asked of another call: answering it from this one would be an
      // answer from a station nobody asked.
      GiveUp(*next, "asked of " + next->asked_of.text() + ", but the station is now " + station_.call_sign);
      continue;
    }
    if (next->attempts > 0 && now - next->taken_at >= MaxAnswerAge) {
      GiveUp(*next, "not answered within " + Minutes(MaxAnswerAge) + " of being asked, after " +
                        std::to_string(next->attempts) + " attempt(s)");
      continue;
    }
    ++next->attempts;
    if (const auto started = actions_.StartVelmo(*next); !started) {
      actions_.Report("velmo could not be started for " + next->who() + ": " + started.error().message());
      RetryOrGiveUp(std::move(*next), "velmo could not be started: " + started.error().message(), now);
      continue;
    }
    actions_.Report("velmo started for " + next->who() +
                    (next->attempts > 1 ? " (attempt " + std::to_string(next->attempts) + ")" : ""));
  }
}

void AnswerScheduler::RetryOrGiveUp(TakenQuestion taken, const std::string& why, TimePoint now) {
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - taken.taken_at);
  if (taken.attempts >= MaxAnswerAttempts || now - taken.taken_at >= MaxAnswerAge) {
    const std::string detail = why + "; after " + std::to_string(taken.attempts) + " attempt(s) in " +
                               std::to_string(age.count()) + " s";
    actions_.OnEvent(EventOf(QuestionEventKind::GivenUp, taken, detail));
    actions_.Settled(taken);
    return;
  }
  if (shut_down_) {
    // Still kept: the next velmod answers it.
    actions_.Report("question from " + taken.who() + " not answered yet: " + why + "; kept for velmod's next start");
    return;
  }
  const std::string detail = why + "; attempt " + std::to_string(taken.attempts) + " of " +
                             std::to_string(MaxAnswerAttempts) + ", run again once the " + ViaName(taken.via) +
                             " link stands";
  actions_.OnEvent(EventOf(QuestionEventKind::WillRetry, taken, detail));
  queue_.Retry(std::move(taken), now);
}

void AnswerScheduler::OnVelmoEnded(TakenQuestion taken, const VelmoEnding& ending, TimePoint now) {
  actions_.Report("velmo for " + taken.who() + " " + ending.Text());
  if (ending.answered()) {
    actions_.OnEvent(EventOf(QuestionEventKind::Answered, taken, "", false));
    actions_.Settled(taken);
  } else if (ending.worth_retrying()) {
    RetryOrGiveUp(std::move(taken), "velmo " + ending.Text(), now);
  } else {
    actions_.OnEvent(EventOf(QuestionEventKind::Failed, taken, ending.Text(), false));
    actions_.Settled(taken);
  }
  StartNext(now);
}

void AnswerScheduler::OnTick(TimePoint now) {
  for (const auto& stale : queue_.TakeStale(now)) {
    GiveUp(stale, "its link (" + std::string(ViaName(stale.via)) + ") did not stand within " +
                      Minutes(MaxAnswerAge) + " of being asked, after " + std::to_string(stale.attempts) +
                      " attempt(s)");
  }
  StartNext(now);
}

void AnswerScheduler::LinkBack(Via via, TimePoint now) {
  queue_.LinkBack(via, now);
  StartNext(now);
}

void AnswerScheduler::Shutdown() {
  shut_down_ = true;
  // What waits stays kept (ListenerActions::Keep): the next velmod answers it.
  const auto waiting = queue_.TakeAll();
  if (!waiting.empty()) {
    actions_.Report(std::to_string(waiting.size()) + " question(s) acknowledged and not answered yet: kept for "
                    "velmod's next start");
  }
}

}  // namespace velmod
