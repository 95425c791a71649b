#include "velmod_runtime/answer_out.h"

#include "aprs/aprs_message.h"

namespace velmod_runtime {

void AnswerOut::NotSent(velmod::Via via, const aprs::Packet& packet, const std::string& why) {
  const auto message = aprs::ParseAprsMessage(packet.info);
  const std::string to = message ? message->addressee : "";
  const std::string what = message && message->is_ack_or_reject
                               ? "an acknowledgement (" + packet.info.substr(packet.info.rfind(':') + 1) + ") to " + to
                               : "a copy of the answer to " + to;
  events_.OnEvent({velmod::QuestionEventKind::NotSent, to, "",
                   "not sent over " + std::string(velmod::ViaName(via)) + ": " + why, via, what});
}

base::Status AnswerOut::Send(Link& link, const velmod::AnswerCopy& copy) {
  const auto packet = aprs::Packet::Through(copy.from, copy.path, copy.info, copy.channel);
  if (const auto sent = link.Send(packet); !sent) {
    NotSent(copy.via, packet, sent.error().message());
    return sent;
  }
  copies_.Sent(copy, env_.Now());
  return base::Ok();
}

base::Status AnswerOut::PassOn(Link& link, const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy,
                               bool first) {
  if (first) kept_.MarkAnswering(taken.id, true);
  const std::string& asker = taken.sender.text();
  base::Status passed = base::Ok();
  switch (copies_.Offer(copy, env_.Now())) {
    case velmod::AnswerCopies::Decision::SendNow: passed = Send(link, copy); break;
    case velmod::AnswerCopies::Decision::Held:
      env_.Log("second copy of the answer to " + asker + " held for " +
               std::to_string(velmod::AprsIsRepeatDelay.count()) +
               " s after the first (APRS-IS drops a copy within 30 s), unless " + asker + " acknowledges it first");
      if (const auto due = copies_.NextDue()) due_.Start(*due - env_.Now(), [this] { SendDue(); });
      break;
    case velmod::AnswerCopies::Decision::Acknowledged:
      env_.Log("second copy of the answer to " + asker + " not needed: " + asker + " acknowledged it");
      break;
  }
  if (first && !passed) kept_.MarkAnswering(taken.id, false);
  return passed;
}

void AnswerOut::SendDue() {
  for (const auto& copy : copies_.TakeDue(env_.Now())) {
    Link* link = copy.via == velmod::Via::Radio ? radio_ : aprs_is_;
    if (link && Send(*link, copy)) env_.Log("second copy of the answer sent over " + std::string(velmod::ViaName(copy.via)));
  }
  if (const auto due = copies_.NextDue()) due_.Start(*due - env_.Now(), [this] { SendDue(); });
}

}  // namespace velmod_runtime
