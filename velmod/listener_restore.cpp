// What a velmod takes back at its start from the one before it: the
// questions it acknowledged and had not answered.
#include <algorithm>

#include "base/sanitized.h"
#include "velmod/answer_queue.h"
#include "velmod/listener.h"
#include "velmod/question.h"
#include "velmod/time_text.h"

namespace velmod {

void Listener::RememberSettled(const KeptQuestion& k, TimePoint now, WallTime wall_now) {
  if (wall_now - k.heard >= RepeatWindowTime) return;
  memory_.Taken(k.sender, k.number, k.text, now);
  TakenQuestion taken{next_id_++, k.sender, k.text, "", station_folder::AnswerForm::Short, k.asked_of, k.link, k.heard, now};
  taken.number = k.number;
  taken.reply_ack = k.reply_ack;
  Do(KeepQuestion{taken});
  Do(SettleQuestion{taken.id});
}

Actions Listener::Restore(const std::vector<KeptQuestion>& kept, TimePoint now, WallTime wall_now) {
  for (const auto& k : kept) {
    const std::string who = k.sender.text() + " \"" + base::Sanitized(k.text) + "\" (heard on " + LinkName(k.link) + ")";
    const auto said = [&](QuestionEventKind kind, const std::string& why) {
      Do(QuestionEvent{kind, k.sender.text(), k.text, why, k.link, "kept question from " + who});
    };
    if (k.state != KeptQuestion::State::Waiting) RememberSettled(k, now, wall_now);
    if (k.state == KeptQuestion::State::Settled) continue;
    if (k.state == KeptQuestion::State::Answering) {
      // Its answer was being passed on when velmod stopped: answering it
      // again could put it on the air twice and log it twice.
      said(QuestionEventKind::Answered, "its answer was going out when velmod stopped; not answered again");
      continue;
    }
    // A wall clock that went back makes a question look younger, never
    // older than it is: age 0 then.
    const auto age = std::max<TimePoint::duration>(
        std::chrono::duration_cast<TimePoint::duration>(wall_now - k.heard), TimePoint::duration::zero());
    if (age >= MaxAnswerAge) {
      said(QuestionEventKind::GivenUp, "not answered within " + MinutesText(MaxAnswerAge) +
                                           " of being asked: velmod was stopped");
      continue;
    }
    const Question question = ParseQuestion(k.text);
    TakenQuestion taken{next_id_++, k.sender, k.text, base::Sanitized(question.key), question.form,
                        k.asked_of, k.link, k.heard, now - age};
    taken.number = k.number;
    taken.reply_ack = k.reply_ack;
    if (taken.key.empty()) continue;  // nothing to look up: it was never kept
    Count(k.sender, k.number, k.text, now);
    Do(KeepQuestion{taken});
    Do(Note("kept question from " + who + " taken again after velmod's restart"));
    Do(ScheduleQuestion{std::move(taken)});
  }
  return std::exchange(out_, {});
}

}  // namespace velmod
