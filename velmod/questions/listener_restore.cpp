// What a velmod takes back at its start from the one before it: the
// questions it acknowledged and had not answered.
#include <algorithm>

#include "base/sanitized.h"
#include "velmod/air/answer_queue.h"
#include "velmod/questions/listener.h"
#include "velmod/questions/question.h"
#include "velmod/core/time_text.h"

namespace velmod {

void Listener::RememberSettled(const TakenQuestion& k, TimePoint now, WallTime wall_now) {
  if (wall_now - k.heard_wall >= RepeatWindowTime) return;
  memory_.Taken(k.sender, k.number, k.heard, now);
  TakenQuestion taken = k;
  taken.id = next_id_++;
  taken.taken_at = now;
  Do(KeepQuestion{taken});
  Do(SettleQuestion{taken.id});
}

Actions Listener::Restore(const std::vector<KeptQuestion>& kept, TimePoint now, WallTime wall_now) {
  for (const auto& one : kept) {
    // Named, not bound: a lambda captures these (clang 14 cannot capture a binding).
    const TakenQuestion& k = one.question;
    const KeptQuestion::State state = one.state;
    const auto said = [&](QuestionEventKind kind, const std::string& why) {
      Do(QuestionEvent{kind, k.sender, k.heard, why, k.link, Subject::KeptQuestion});
    };
    if (state != KeptQuestion::State::Waiting) RememberSettled(k, now, wall_now);
    if (state == KeptQuestion::State::Settled) continue;
    if (state == KeptQuestion::State::Answering) {
      // Its answer was being passed on when velmod stopped: answering it
      // again could put it on the air twice and log it twice.
      said(QuestionEventKind::Answered, "its answer was going out when velmod stopped; not answered again");
      continue;
    }
    // A wall clock that went back makes a question look younger, never
    // older than it is: age 0 then.
    const auto age = std::max<TimePoint::duration>(
        std::chrono::duration_cast<TimePoint::duration>(wall_now - k.heard_wall), TimePoint::duration::zero());
    if (age >= MaxAnswerAge) {
      said(QuestionEventKind::GivenUp, "not answered within " + MinutesText(MaxAnswerAge) +
                                           " of being asked: velmod was stopped");
      continue;
    }
    if (k.key.empty()) continue;  // nothing to look up: it was never kept
    TakenQuestion taken = k;
    taken.id = next_id_++;
    taken.taken_at = now - age;
    Count(k.sender, k.number, k.heard, now);
    Do(KeepQuestion{taken});
    Do(Note("kept question from " + k.sender.text() + " \"" + base::Sanitized(k.heard) + "\" (heard on " +
            LinkName(k.link) + ") taken again after velmod's restart"));
    Do(ScheduleQuestion{std::move(taken)});
  }
  return std::exchange(out_, {});
}

}  // namespace velmod
