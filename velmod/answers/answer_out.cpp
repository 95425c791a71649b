#include "velmod/answers/answer_out.h"

#include <algorithm>
#include <utility>

#include "base/sanitized.h"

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

}  // namespace

Actions AnswerOut::KeepIfChanged() { return unkept_ ? Actions{Kept()} : Actions{}; }

std::optional<TimePoint> AnswerOut::NextDue() const {
  auto next = copies_.NextDue();
  const auto earlier = [&next](const std::optional<TimePoint>& at) {
    if (at && (!next || *at < *next)) next = at;
  };
  earlier(delivery_.NextDue());
  for (const auto& [key, owed] : owed_) earlier(owed.log_due);
  return next;
}

Actions& AnswerOut::Wake(Actions& actions) const {
  actions.push_back(WakeAnswers{NextDue()});
  return actions;
}

QuestionEvent AnswerOut::GiveUp(const AnswerCopy& copy, const std::string& why, bool logged) {
  return PartEvent(QuestionEventKind::NotConfirmed, copy.to, copy.number, "{" + copy.number + "} " + why, copy.link,
                   logged);
}

bool AnswerOut::Out(const AnswerCopy& copy, FrameKind kind, TimePoint now, Actions& actions) {
  // The outbox takes a frame of a link that can send; one that cannot is
  // due again later.
  if (const auto why = view_.WhyLinkCannotSend(copy.link); !why.empty()) {
    delivery_.NotSent(copy, now);
    actions.push_back(CopyNotSent(copy, why));
    return false;
  }
  actions.push_back(SendFrame{{kind, copy.link, copy.packet, copy.to, copy.number, now}});
  return true;
}

void AnswerOut::Send(const AnswerCopy& copy, FrameKind kind, TimePoint now, WallTime wall, Actions& actions) {
  // Awaited, and kept so after the turn, before any copy goes: the outbox
  // lets it out only after the turn.
  if (!delivery_.Queued(copy, now, wall)) return;  // acknowledged already
  unkept_ = true;
  Out(copy, kind, now, actions);
}

AnswerOut::Owed* AnswerOut::OwedOf(const AnswerCopy& copy, std::size_t* place) {
  for (auto& [key, owed] : owed_) {
    if (owed.asker != copy.to.text()) continue;
    const auto at = std::find(owed.numbers.begin(), owed.numbers.end(), copy.number);
    if (at == owed.numbers.end()) continue;
    *place = static_cast<std::size_t>(at - owed.numbers.begin());
    return &owed;
  }
  return nullptr;
}

void AnswerOut::Progress(Owed& owed, Actions& actions) {
  const auto all = [](const std::vector<bool>& parts) {
    return std::all_of(parts.begin(), parts.end(), [](bool b) { return b; });
  };
  // Its line once every first copy went out (as velmo logs an answer that
  // reached its engine); a velmod that stops before leaves it owed.
  if (all(owed.out) && !owed.pending && !owed.log_due) {
    actions.push_back(LogAnswer{owed.key, owed.asker, owed.reply, std::nullopt, owed.velmos_by.has_value()});
  }
  if (owed.taken && !owed.went && all(owed.handed)) {
    owed.went = true;
    actions.push_back(AnswerWent{*owed.taken});
  }
}

void AnswerOut::NeverOut(const AnswerCopy& copy, Actions& actions) {
  std::size_t place = 0;
  Owed* owed = OwedOf(copy, &place);
  if (!owed || owed->out[place]) return;
  owed->numbers.erase(owed->numbers.begin() + static_cast<std::ptrdiff_t>(place));
  owed->out.erase(owed->out.begin() + static_cast<std::ptrdiff_t>(place));
  owed->handed.erase(owed->handed.begin() + static_cast<std::ptrdiff_t>(place));
  if (!owed->numbers.empty()) return Progress(*owed, actions);
  // None of it went on the air: no line for it.
  actions.push_back(Note("the answer to " + owed->asker + " never went out: no request log line for it"));
  if (owed->taken) {
    actions.push_back(EventOf(QuestionEventKind::GivenUp, *owed->taken, "its answer never went out"));
    actions.push_back(SettleQuestion{owed->taken->id});
  }
  const std::string key = owed->key;  // a copy: the element goes
  owed_.erase(key);
}

Actions AnswerOut::Answer(const TakenQuestion& taken, const std::vector<AnswerCopy>& parts, const std::string& reply,
                          TimePoint now, WallTime wall) {
  // Marked before its first copy can go: no velmod after this one
  // answers it again.
  Actions actions{MarkAnswering{taken.id}};
  actions.push_back(Note("the answer to " + taken.sender.text() + ": \"" + base::Sanitized(reply) + "\""));
  if (parts.empty()) return Wake(actions);
  Owed owed{taken.sender.text() + " " + parts.front().number, taken, taken.sender.text(), reply, {},
            std::vector<bool>(parts.size()), std::vector<bool>(parts.size())};
  for (const auto& part : parts) owed.numbers.push_back(part.number);
  const std::string key = owed.key;
  auto& kept = owed_.insert_or_assign(key, std::move(owed)).first->second;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    (void)delivery_.Queued(parts[i], now, wall);
    if (!Out(parts[i], FrameKind::Answer, now, actions)) kept.handed[i] = true;
  }
  // Kept after the turn, before the outbox lets a copy out.
  unkept_ = true;
  Progress(kept, actions);
  return Wake(actions);
}

Actions AnswerOut::Sent(const OutgoingFrame& frame, TimePoint now, WallTime wall) {
  Actions actions;
  const AnswerCopy copy = CopyOf(frame);
  delivery_.Sent(copy, now, wall);
  // Written after the turn (KeepIfChanged): its next resend counts from now.
  unkept_ = true;
  std::size_t place = 0;
  if (Owed* owed = OwedOf(copy, &place); owed && !owed->out[place]) {
    // The part's first copy: its second is held until due, and no resend
    // comes before that.
    owed->out[place] = owed->handed[place] = true;
    const auto due = copies_.Hold(copy, now);
    delivery_.Sent(copy, due, wall + std::chrono::duration_cast<WallTime::duration>(due - now));
    if (copy.link.network() == Network::AprsIs) {
      actions.push_back(Note("second copy of the answer to " + copy.to.text() + " held for " +
                             std::to_string(AprsIsRepeatDelay.count()) +
                             " s after the first (APRS-IS drops a copy within 30 s), unless " + copy.to.text() +
                             " acknowledges it first"));
    }
    Progress(*owed, actions);
  } else if (frame.kind == FrameKind::Resend) {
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
  std::size_t place = 0;
  // The part waits for its link (AnswerDelivery), and its link for no more.
  if (Owed* owed = OwedOf(copy, &place); owed && !owed->handed[place]) {
    owed->handed[place] = true;
    Progress(*owed, actions);
  }
  return Wake(actions);
}

Actions AnswerOut::Dropped(const OutgoingFrame& frame, const std::string& why, TimePoint now, WallTime wall) {
  const AnswerCopy copy = CopyOf(frame);
  // Not on the air, and awaited as if it had gone: its resend comes a gap
  // later, and is its first copy when it goes.
  delivery_.Sent(copy, now, wall);
  unkept_ = true;
  Actions actions{CopyNotSent(copy, why)};
  std::size_t place = 0;
  if (Owed* owed = OwedOf(copy, &place); owed && !owed->handed[place]) {
    owed->handed[place] = true;
    Progress(*owed, actions);
  }
  return Wake(actions);
}

Actions AnswerOut::Acknowledged(const aprs::CallSign& sender, const std::string& number, TimePoint) {
  copies_.Settled(sender, number);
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
  copies_.Settled(sender, number);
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
    if (copy.link.network() == Network::AprsIs && actions.size() > before &&
        std::holds_alternative<SendFrame>(actions.back())) {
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
    NeverOut(copy, actions);  // every copy of it dropped or refused: it never went on the air
  }
  for (const auto& copy : due.gone) {
    actions.push_back(GiveUp(copy, "given up: velmod no longer has its link, " + LinkName(copy.link) + " (" +
                                       view_.WhyLinkCannotSend(copy.link) + ")"));
    NeverOut(copy, actions);
  }
  if (!due.resend.empty() || !due.unconfirmed.empty() || !due.gone.empty()) actions.push_back(Kept());
  for (auto& [key, owed] : owed_) {
    if (!owed.log_due || *owed.log_due > now) continue;
    owed.log_due.reset();
    Progress(owed, actions);
  }
  return Wake(actions);
}

}  // namespace velmod
