// What the daemon sends itself: the acks of a turn, once what they
// acknowledge is kept. velmo's answers go out through AnswerOut.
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

base::Status VelmodDaemon::SendOver(velmod::Via via, const aprs::Packet& packet) {
  Link* link = LinkFor(via);
  if (!link) return base::Error(std::string("velmod has no ") + velmod::ViaName(via) + " link");
  return link->Send(packet);
}

base::Status VelmodDaemon::SendMessage(velmod::Via via, int channel, const std::string& info) {
  // An ack goes out after the turn, once what it acknowledges is kept
  // (SendAcks): the questions of one read are kept in one write.
  if (const auto why = WhyLinkCannotSend(via); !why.empty()) return base::Error(why);
  acks_.push_back({via, aprs::Packet::Through(identity_.call_sign, identity_.path, info, channel)});
  return base::Ok();
}

void VelmodDaemon::SendBeacon() {
  beacon_timer_.Start(beacon_.every, [this] { SendBeacon(); });
  for (const auto via : beacon_.links) {
    if (!WhyLinkCannotSend(via).empty()) continue;  // the next one comes in time
    const auto packet = aprs::Packet::Through(identity_.call_sign, identity_.path, ">" + beacon_.text);
    if (const auto sent = SendOver(via, packet); !sent) {
      OnNotSent(via, packet, sent.error().message());
      continue;
    }
    recorder_.BeaconSent();
  }
}

void VelmodDaemon::SendAcks() {
  // Kept before acknowledged: what cannot be kept is not acknowledged, so
  // that its sender retries (and a velmod killed now owes it nothing).
  // Counted on the page; the kept file says it once while it lasts.
  if (!kept_.Flush()) {
    for (const auto& [via, packet] : std::exchange(acks_, {})) {
      const auto message = aprs::ParseAprsMessage(packet.info);
      OnEvent({velmod::QuestionEventKind::NotSent, message ? message->addressee : "", "",
               "the question could not be kept for a restart", via, ""});
    }
    return;
  }
  for (const auto& [via, packet] : std::exchange(acks_, {})) {
    if (const auto sent = SendOver(via, packet); !sent) OnNotSent(via, packet, sent.error().message());
  }
}

}  // namespace velmod_runtime
