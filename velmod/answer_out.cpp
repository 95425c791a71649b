#include "velmod/answer_out.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "base/sanitized.h"
#include "velmod/kept_questions.h"
#include "velmod/reply_text.h"
#include "station_folder/request_log.h"

namespace velmod {
namespace {

// An answer's part as the outbox gave it back: every answer's part has its asker.
AnswerCopy CopyOf(const OutgoingFrame& frame) { return {frame.link, frame.packet, frame.to.value(), frame.number}; }

// What became of part `number` of the answer to `to` ("the answer {1} to OZ1ABC ...").
QuestionEvent PartEvent(QuestionEventKind kind, const aprs::CallSign& to, const std::string& number,
                        std::string detail, const LinkId& link, bool logged = true) {
  QuestionEvent event{kind, to, "", std::move(detail), link, logged ? Subject::AnswerPart : Subject::None};
  event.number = number;
  return event;
}

// A copy that did not go out: "a copy of the answer to OZ1ABC not sent over ...".
QuestionEvent CopyNotSent(const AnswerCopy& copy, const std::string& why) {
  QuestionEvent event = NotSentEvent(copy.link, copy.to, Subject::Frame, why);
  event.frame = FrameKind::Answer;
  return event;
}

std::string Parts(std::size_t count) { return std::to_string(count) + " answer part" + (count == 1 ? "" : "s"); }

}  // namespace

Actions AnswerOut::Load(const std::string& text, TimePoint now, WallTime wall) {
  Actions actions;
  const auto stale = delivery_.Load(text, now, wall);
  // "owed BY ASKER REPLY": the log line of an answer whose velmo may not
  // have written it; paid once that velmo must have ended.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string word, by, asker;
    if (!(fields >> word >> by >> asker) || word != "owed") continue;
    const auto at = ParseUtc(by);
    const auto rest = fields.tellg();
    if (!at || rest < 0) continue;
    owed_ = OwedLine{asker, line.substr(std::min(line.size(), static_cast<std::size_t>(rest) + 1)), *at};
  }
  if (owed_) {
    actions.push_back(Note("the request log line of the answer to " + owed_->asker +
                           " begun before the restart is checked once its velmo has ended; no velmo runs until then"));
    actions.push_back(WakeForOwedLine{owed_->by});
  }
  for (const auto& copy : stale) actions.push_back(GiveUp(copy, "its resends all fell due while velmod was down", false));
  if (!stale.empty()) {
    actions.push_back(Note(Parts(stale.size()) + " given up (not confirmed): " + (stale.size() == 1 ? "its" : "their") +
                           " resends all fell due while velmod was down"));
    actions.push_back(Kept());
  }
  if (const auto awaited = delivery_.awaited()) {
    actions.push_back(Note(Parts(awaited) + " from before the restart awaited until acknowledged"));
  }
  return Wake(actions);
}

Actions AnswerOut::KeepIfChanged() { return unkept_ ? Actions{Kept()} : Actions{}; }

KeepAnswers AnswerOut::Kept() {
  unkept_ = false;
  std::string text = delivery_.Text();
  if (owed_ && owed_->reply.find_first_of("\r\n") == std::string::npos) {
    text += "owed " + UtcText(owed_->by) + " " + owed_->asker + " " + owed_->reply + "\n";
  }
  return {std::move(text)};
}

Actions& AnswerOut::Wake(Actions& actions) const {
  auto next = copies_.NextDue();
  if (const auto resend = delivery_.NextDue(); resend && (!next || *resend < *next)) next = resend;
  actions.push_back(WakeAnswers{next});
  return actions;
}

QuestionEvent AnswerOut::GiveUp(const AnswerCopy& copy, const std::string& why, bool logged) {
  return PartEvent(QuestionEventKind::NotConfirmed, copy.to, copy.number, "{" + copy.number + "} " + why, copy.link,
                   logged);
}

void AnswerOut::Out(const AnswerCopy& copy, FrameKind kind, TimePoint now, Actions& actions) {
  // The outbox takes a frame of a link that can send; one that cannot is
  // due again later.
  if (const auto why = view_.WhyLinkCannotSend(copy.link); !why.empty()) {
    delivery_.NotSent(copy, now);
    actions.push_back(CopyNotSent(copy, why));
    return;
  }
  actions.push_back(SendFrame{{kind, copy.link, copy.packet, copy.to, copy.number, now}});
}

void AnswerOut::Send(const AnswerCopy& copy, FrameKind kind, TimePoint now, WallTime wall, Actions& actions) {
  // Awaited, and kept so after the turn, before any copy goes: the outbox
  // lets it out only after the turn.
  if (!delivery_.Queued(copy, now, wall)) return;  // acknowledged already
  unkept_ = true;
  Out(copy, kind, now, actions);
}

Actions AnswerOut::Sent(const OutgoingFrame& frame, TimePoint now, WallTime wall) {
  Actions actions;
  const AnswerCopy copy = CopyOf(frame);
  copies_.Sent(copy, now);
  delivery_.Sent(copy, now, wall);
  // Written after the turn (KeepIfChanged): its next resend counts from now.
  unkept_ = true;
  if (frame.kind == FrameKind::Resend) {
    actions.push_back(Note("the answer {" + copy.number + "} to " + copy.to.text() + " sent again over " +
                           LinkName(copy.link) + ": not acknowledged yet"));
  }
  return Wake(actions);
}

Actions AnswerOut::NotSent(const OutgoingFrame& frame, const std::string& why, TimePoint now) {
  Actions actions;
  const AnswerCopy copy = CopyOf(frame);
  delivery_.NotSent(copy, now);
  actions.push_back(CopyNotSent(copy, why));
  return Wake(actions);
}

Actions AnswerOut::Dropped(const OutgoingFrame& frame, const std::string& why, TimePoint now, WallTime wall) {
  const AnswerCopy copy = CopyOf(frame);
  delivery_.Sent(copy, now, wall);
  unkept_ = true;
  Actions actions{CopyNotSent(copy, why)};
  return Wake(actions);
}

Actions AnswerOut::OwedLineDue(const std::optional<std::string>& last_logged) {
  if (!owed_) return {};
  const OwedLine owed = *std::exchange(owed_, std::nullopt);
  // Its velmo logged it (the whole answer, of which the parts kept may be
  // the first): nothing is owed.
  const auto logged = last_logged ? station_folder::ReplyTextOfLogLine(*last_logged, owed.asker) : std::nullopt;
  if (logged && logged->starts_with(owed.reply)) return {Kept()};
  return {LogAnswer{owed.asker, owed.reply, "the answer to " + owed.asker + " begun before the restart"}, Kept()};
}

void AnswerOut::PassFirstCopy(const AnswerCopy& copy, TimePoint now, WallTime wall, Actions& actions) {
  RunningAnswer& answer = *running_;
  answer.parts = copy.parts;
  answer.numbers.push_back(copy.number);
  answer.texts.push_back(copy.text);
  // Owed until velmo (or velmod for it) logged the answer: a velmod that
  // dies now leaves the line to the next.
  owed_ = OwedLine{answer.asker, ReplyTextOfParts(answer.texts),
                   wall + std::chrono::duration_cast<WallTime::duration>(velmo_time_limit_)};
  (void)delivery_.Queued(copy, now, wall);
  unkept_ = true;  // kept after the turn, before velmo hears that it passed
  answer.held.push_back(copy);
  if (static_cast<int>(answer.numbers.size()) < answer.parts) return;  // its next part follows at once
  for (const auto& held : std::exchange(answer.held, {})) Out(held, FrameKind::Answer, now, actions);
}

Actions AnswerOut::RunEnded(TimePoint now) {
  Actions actions;
  if (running_ && !running_->texts.empty()) {
    // One line for the answer, whatever it says ("Not in the list." too):
    // velmo under velmod shows nothing of its own (VELMO_UI=journal).
    actions.push_back(Note("the answer to " + running_->asker + ": \"" +
                           base::Sanitized(ReplyTextOfParts(running_->texts)) + "\""));
  }
  if (running_) {
    for (const auto& held : std::exchange(running_->held, {})) Out(held, FrameKind::Answer, now, actions);
  }
  const bool changed = running_ || owed_;
  running_.reset();
  owed_.reset();  // logged by velmo, or by velmod for it (VelmoRun::Reap)
  if (changed) actions.push_back(Kept());
  return Wake(actions);
}

Actions AnswerOut::PassOn(const TakenQuestion& taken, const AnswerCopy& copy, bool first, TimePoint now,
                          WallTime wall) {
  Actions actions;
  const std::string asker = copy.to.text();
  if (first) {
    // Marked before its first copy can go: no velmod after this one
    // answers it again.
    actions.push_back(MarkAnswering{taken.id});
    running_ = RunningAnswer{asker, {}, {}, 1, {}};
  }
  const bool first_of_part =
      running_ && std::find(running_->numbers.begin(), running_->numbers.end(), copy.number) == running_->numbers.end();
  switch (copies_.Offer(copy, now)) {
    case AnswerCopies::Decision::SendNow:
      if (first_of_part) {
        PassFirstCopy(copy, now, wall, actions);
      } else {
        Send(copy, FrameKind::Answer, now, wall, actions);
      }
      break;
    case AnswerCopies::Decision::Held:
      actions.push_back(Note("second copy of the answer to " + asker + " held for " +
                             std::to_string(AprsIsRepeatDelay.count()) +
                             " s after the first (APRS-IS drops a copy within 30 s), unless " + asker +
                             " acknowledges it first"));
      // Awaited from when the twin goes: no resend comes before it.
      delivery_.Sent(copy, now + AprsIsRepeatDelay, wall + AprsIsRepeatDelay);
      break;
    case AnswerCopies::Decision::Acknowledged:
      actions.push_back(Note("second copy of the answer to " + asker + " not needed: " + asker + " acknowledged it"));
      break;
  }
  return Wake(actions);
}

Actions AnswerOut::Acknowledged(const aprs::CallSign& sender, const std::string& number, TimePoint now) {
  copies_.Acknowledged(sender, number, now);
  // The asker has it: nothing more goes.
  Actions actions{DropWaiting{sender, number}};
  if (const auto part = delivery_.Acknowledged(sender, number)) {
    actions.push_back(
        PartEvent(QuestionEventKind::Delivered, sender, number, "{" + number + "} acknowledged", part->link));
    actions.push_back(Kept());
  }
  return actions;
}

Actions AnswerOut::Rejected(const aprs::CallSign& sender, const std::string& number, TimePoint) {
  Actions actions{DropWaiting{sender, number}};
  if (const auto part = delivery_.Rejected(sender, number)) {
    actions.push_back(PartEvent(QuestionEventKind::Refused, sender, number,
                                "{" + number + "} rejected (rej" + number + ")", part->link));
    actions.push_back(Kept());
  }
  return actions;
}

Actions AnswerOut::CopiesDue(TimePoint now, WallTime wall) {
  Actions actions;
  for (const auto& copy : copies_.TakeDue(now)) {
    const std::size_t before = actions.size();
    Send(copy, FrameKind::Answer, now, wall, actions);
    if (actions.size() > before && std::holds_alternative<SendFrame>(actions.back())) {
      actions.push_back(Note("second copy of the answer sent over " + LinkName(copy.link)));
    }
  }
  // A part whose link is down waits for it, without spending a resend; one
  // whose link velmod no longer has is given up.
  auto due = delivery_.TakeDue(now, wall, [this](const LinkId& link) {
    if (!view_.HasLink(link)) return LinkReach::Gone;
    return view_.WhyLinkCannotSend(link).empty() ? LinkReach::Up : LinkReach::Down;
  });
  // A copy that cannot go is said where it is refused, and due again later.
  for (const auto& copy : due.resend) Send(copy, FrameKind::Resend, now, wall, actions);
  for (const auto& copy : due.unconfirmed) {
    actions.push_back(
        GiveUp(copy, "never acknowledged, also after " + std::to_string(delivery_.max_resends()) + " resends"));
  }
  for (const auto& copy : due.gone) {
    actions.push_back(GiveUp(copy, "given up: velmod no longer has its link, " + LinkName(copy.link) + " (" +
                                       view_.WhyLinkCannotSend(copy.link) + ")"));
  }
  if (!due.resend.empty() || !due.unconfirmed.empty() || !due.gone.empty()) actions.push_back(Kept());
  return Wake(actions);
}

}  // namespace velmod
