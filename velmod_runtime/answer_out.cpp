/*
 * Sends copies of answers over the link each one names and follows every sent part until it is
 * acknowledged or its resends run out. PassOn takes a copy from a run and lets copies_ decide
 * whether it goes now, is held or is not needed, while delivery_ holds what still awaits an ack.
 * Both feed one timer, due_: Schedule sets it for the earlier of their next moments, SendDue does
 * what has come due and sets it again. Changes to delivery_ reach the answers file through Keep.
 */
#include "velmod_runtime/answer_out.h"

#include <algorithm>
#include <utility>

#include "aprs/aprs_message.h"

namespace velmod_runtime {

void AnswerOut::NotSent(const velmod::LinkId& link, const aprs::Packet& packet, const std::string& why) {
  // The addressee and the kind of message are read back from the packet's own text. For an info of
  // ":N0CALL   :ack12" the last colon stands before "ack12", so the event names "an
  // acknowledgement (ack12)". A packet that does not parse as a message is told as a copy, with an
  // empty addressee.
  const auto message = aprs::ParseAprsMessage(packet.info);
  const std::string to = message ? message->addressee : "";
  const std::string what = message && message->is_ack_or_reject
                               ? "an acknowledgement (" + packet.info.substr(packet.info.rfind(':') + 1) + ") to " + to
                               : "a copy of the answer to " + to;
  events_.Record(velmod::NotSentEvent(link, to, what, why));
}

void AnswerOut::Say(const std::string& line) { events_.Record(velmod::Note(line)); }

void AnswerOut::Load() {
  const auto text = env_.files().Read(answers_path_, 1024 * 1024);
  if (!text) {
    Say(text.error().Within("the answers awaiting an ack cannot be read").message());
    return;
  }
  // No file is no error: nothing was awaited, so nothing is said and no timer is needed.
  if (!*text) return;
  delivery_.Load(**text, env_.Now(), env_.WallNow());
  if (const auto awaited = delivery_.awaited()) {
    Say(std::to_string(awaited) + " answer part" + (awaited == 1 ? "" : "s") +
             " from before the restart awaited until acknowledged");
  }
  Schedule();
}

void AnswerOut::KeepIfChanged() {
  if (std::exchange(unkept_, false)) Keep();
}

void AnswerOut::Keep() {
  unkept_ = false;
  // A failed write is said once, and said_unkept_ holds back the repeats until a write succeeds.
  // The flag unkept_ is already cleared by then, so the next try comes with the next change, not
  // by itself.
  if (const auto kept = env_.files().Replace(answers_path_, delivery_.Text()); !kept) {
    if (!said_unkept_) Say("the answers awaiting an ack cannot be kept for a restart: " + kept.error().message());
    said_unkept_ = true;
    return;
  }
  said_unkept_ = false;
}

void AnswerOut::CopyNotSent(const velmod::AnswerCopy& copy, const std::string& why) {
  events_.Record(velmod::NotSentEvent(copy.link, copy.to, "a copy of the answer to " + copy.to, why));
}

base::Status AnswerOut::Send(const velmod::AnswerCopy& copy) {
  // A copy the link refuses is entered in neither copies_ nor delivery_, so it is never awaited or
  // sent again from here; the caller gets the error.
  if (const auto sent = links_.Send(copy.link, copy.packet); !sent) {
    CopyNotSent(copy, sent.error().message());
    return sent;
  }
  copies_.Sent(copy, env_.Now());
  delivery_.Sent(copy, env_.Now(), env_.WallNow());
  // Written after the turn (KeepIfChanged): velmo hears that its copy
  // went out before velmod spends a disk write, so that a velmod killed in
  // between leaves the fewest answers on the air that velmo did not log.
  unkept_ = true;
  Schedule();
  return base::Ok();
}

base::Status AnswerOut::PassOn(const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first) {
  if (first) kept_.MarkAnswering(taken.id, true);
  const std::string& asker = taken.sender.text();
  base::Status passed = base::Ok();
  switch (copies_.Offer(copy, env_.Now())) {
    case velmod::AnswerCopies::Decision::SendNow: passed = Send(copy); break;
    case velmod::AnswerCopies::Decision::Held:
      Say("second copy of the answer to " + asker + " held for " +
               std::to_string(velmod::AprsIsRepeatDelay.count()) +
               " s after the first (APRS-IS drops a copy within 30 s), unless " + asker + " acknowledges it first");
      // Awaited from when the twin goes: no resend comes before it.
      delivery_.Sent(copy, env_.Now() + velmod::AprsIsRepeatDelay, env_.WallNow() + velmod::AprsIsRepeatDelay);
      Schedule();
      break;
    case velmod::AnswerCopies::Decision::Acknowledged:
      Say("second copy of the answer to " + asker + " not needed: " + asker + " acknowledged it");
      break;
  }
  // Only a failed first copy takes the mark back, so the question can still be answered. A held or
  // already acknowledged copy leaves passed at Ok and the mark in place.
  if (first && !passed) kept_.MarkAnswering(taken.id, false);
  return passed;
}

void AnswerOut::Acknowledged(const aprs::CallSign& sender, const std::string& number) {
  copies_.Acknowledged(sender, number, env_.Now());
  // An ack for a part that is not awaited records no event and writes nothing. The timer is left
  // as it was: at worst SendDue runs early and sets it anew.
  if (const auto part = delivery_.Acknowledged(sender, number)) {
    events_.Record({velmod::QuestionEventKind::Delivered, sender.text(), "", "{" + number + "} acknowledged",
                    part->link, "the answer {" + number + "} to " + sender.text()});
    Keep();
  }
}

void AnswerOut::SendDue() {
  // Twins go before the resends are picked, because Send enters their real sending time in
  // delivery_. A twin that fails has already been recorded by Send.
  for (const auto& copy : copies_.TakeDue(env_.Now())) {
    if (Send(copy)) events_.Record(velmod::Note("second copy of the answer sent over " + velmod::LinkName(copy.link)));
  }
  // A part whose link is down waits for it, without spending a resend.
  auto due = delivery_.TakeDue(env_.Now(), env_.WallNow(),
                               [this](const velmod::LinkId& link) { return links_.WhyCannotSend(link).empty(); });
  for (const auto& copy : due.resend) {
    if (!links_.Find(copy.link)) continue;
    // Resends go straight to the link, not through Send, so copies_ does not take them for new
    // copies. One that fails is recorded and the loop goes on to the next.
    if (const auto sent = links_.Send(copy.link, copy.packet); !sent) {
      CopyNotSent(copy, sent.error().message());
    } else {
      events_.Record(velmod::Note("the answer {" + copy.number + "} to " + copy.to + " sent again over " +
                                  velmod::LinkName(copy.link) + ": not acknowledged yet"));
    }
  }
  for (const auto& copy : due.unconfirmed) {
    events_.Record({velmod::QuestionEventKind::NotConfirmed, copy.to, "",
                    "{" + copy.number + "} never acknowledged, also after " +
                        std::to_string(delivery_.max_resends()) + " resends",
                    copy.link, "the answer {" + copy.number + "} to " + copy.to});
  }
  if (!due.resend.empty() || !due.unconfirmed.empty()) Keep();
  Schedule();
}

void AnswerOut::Schedule() {
  auto next = copies_.NextDue();
  if (const auto resend = delivery_.NextDue(); resend && (!next || *resend < *next)) next = resend;
  if (next) {
    // With a twin due in 5 s and a resend due in 30 s the timer is set to 5 s; a moment already 2
    // s past gives zero, not a negative wait.
    due_.Start(std::max(*next - env_.Now(), env::Duration::zero()), [this] { SendDue(); });
  } else {
    due_.Stop();
  }
}

}  // namespace velmod_runtime
