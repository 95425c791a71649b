// What the daemon sends: the acks of a turn once what they acknowledge is
// kept, the copies of velmo's answers over the question's link, and the
// APRS-IS twins held until they are due.
#include "aprs/aprs_message.h"
#include "velmod_runtime/velmod_daemon.h"

namespace velmod_runtime {

Link* VelmodDaemon::LinkFor(velmod::Via via) const {
  return via == velmod::Via::Radio ? radio_.get() : aprs_is_.get();
}

std::string VelmodDaemon::WhyLinkCannotSend(velmod::Via via) const {
  const Link* link = LinkFor(via);
  if (!link) {
    return via == velmod::Via::Radio ? "no packet engine (VELMOD_ENGINE=off)"
                                     : "no APRS-IS link (VELMOD_APRSIS is not set)";
  }
  return link->CanSend() ? "" : link->WhyNotSending();
}

base::Status VelmodDaemon::SendOver(velmod::Via via, const std::string& from, const aprs::AddressPath& path,
                                    const std::string& info) {
  Link* link = LinkFor(via);
  if (!link) return base::Error(std::string("velmod has no ") + velmod::ViaName(via) + " link");
  return link->Send(aprs::Packet::Through(from, path, info));
}

base::Status VelmodDaemon::SendMessage(velmod::Via via, const std::string& info) {
  // An ack goes out after the turn, once what it acknowledges is kept
  // (SendAcks): the questions of one read are kept in one write.
  if (const auto why = WhyLinkCannotSend(via); !why.empty()) return base::Error(why);
  acks_.push_back({via, info});
  return base::Ok();
}

void VelmodDaemon::SendAcks() {
  kept_.Flush();
  for (const auto& [via, info] : std::exchange(acks_, {})) {
    if (const auto sent = SendOver(via, identity_.call_sign, identity_.path, info); !sent) {
      OnNotSent(via, aprs::Packet::Through(identity_.call_sign, identity_.path, info), sent.error().message());
    }
  }
}

void VelmodDaemon::OnNotSent(velmod::Via via, const aprs::Packet& packet, const std::string& why) {
  // An ack or a copy that did not go out (the link refused it, or its peer
  // never took it): one event, the log's line made from it.
  const auto message = aprs::ParseAprsMessage(packet.info);
  const std::string to = message ? message->addressee : "";
  const std::string what = message && message->is_ack_or_reject
                               ? "an acknowledgement (" + packet.info.substr(packet.info.rfind(':') + 1) + ") to " + to
                               : "a copy of the answer to " + to;
  OnEvent({velmod::QuestionEventKind::NotSent, to, "", "not sent over " + std::string(velmod::ViaName(via)) + ": " + why,
           via, what});
}

base::Status VelmodDaemon::SendCopy(Link& link, const velmod::AnswerCopy& copy) {
  const auto packet = aprs::Packet::Through(copy.from, copy.path, copy.info);
  if (const auto sent = link.Send(packet); !sent) {
    OnNotSent(copy.via, packet, sent.error().message());
    return sent;
  }
  copies_.Sent(copy, env_.Now());
  return base::Ok();
}

base::Status VelmodDaemon::PassOn(Link& link, const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy,
                                  bool first) {
  // Kept as being answered before the first copy goes: a velmod that dies
  // after it never answers the question a second time.
  if (first) kept_.MarkAnswering(taken.id, true);
  const std::string& asker = taken.sender.text();
  base::Status passed = base::Ok();
  switch (copies_.Offer(copy, env_.Now())) {
    case velmod::AnswerCopies::Decision::SendNow: passed = SendCopy(link, copy); break;
    case velmod::AnswerCopies::Decision::Held:
      env_.Log("second copy of the answer to " + asker + " held for " +
              std::to_string(velmod::AprsIsRepeatDelay.count()) +
              " s after the first (APRS-IS drops a copy within 30 s), unless " + asker + " acknowledges it first");
      break;
    case velmod::AnswerCopies::Decision::Acknowledged:
      env_.Log("second copy of the answer to " + asker + " not needed: " + asker + " acknowledged it");
      break;
  }
  if (first && !passed) kept_.MarkAnswering(taken.id, false);
  return passed;
}

void VelmodDaemon::SendDueCopies() {
  for (const auto& copy : copies_.TakeDue(env_.Now())) {
    Link* link = LinkFor(copy.via);
    if (link && SendCopy(*link, copy)) env_.Log("second copy of the answer sent over " + std::string(velmod::ViaName(copy.via)));
  }
  if (const auto due = copies_.NextDue()) copies_due_.Start(*due - env_.Now(), [this] { SendDueCopies(); });
}

}  // namespace velmod_runtime
