// What came during a turn, carried out after it in the order it came:
// never inside a link's or a stream's own read or send, a timer's or a
// signal's callback, the end of work done aside or a page reader's
// request, and by the one executor the rest goes through.
#include "velmod/daemon/overloaded.h"
#include "velmod/daemon/velmod_daemon.h"

namespace velmod_runtime {

void VelmodDaemon::TakeInputs() {
  // Taken in place: what carrying one out queues is taken in this same
  // pass (a deque's elements stay where they are as it grows at its end).
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    std::visit(Overloaded{
                   [&](HeardOn& heard) {
                     // Every station heard with a position, whatever else its packet is.
                     positions_.Heard(heard.packet, heard.link);
                     HeardOnPage(heard.packet, heard.link);
                     clients_.clients().Heard(heard.packet);  // before the listener, which may answer it
                     Carry(listener_.OnPacket(heard.packet, heard.link, env_.Now(), env_.WallNow()));
                   },
                   [&](SentOn& sent) {
                     const auto& frame = sent.frame;
                     if (frame.IsAnswerPart()) Carry(answers_.Sent(frame, env_.Now(), env_.WallNow()));
                     if (frame.kind == velmod::FrameKind::Beacon) recorder_.BeaconSent();
                     if (frame.link.network() == velmod::Network::Radio) {
                       recorder_.RadioSent(frame.link, frame.kind == velmod::FrameKind::Ack);
                     }
                     if (frame.IsMessage() && frame.to) clients_.clients().MessageSent(*frame.to, frame.number, env_.Now());
                   },
                   [&](NotSentOn& not_sent) { Carry(FrameNotSent(not_sent.frame, not_sent.why, not_sent.dropped)); },
                   [&](LinkChanged& changed) { LinkChangedNow(changed.link); },
                   [&](SignalCaught& caught) { OnSignal(caught.signal); },
                   [&](Tick&) { OnTick(); },
                   [&](BeaconDue&) { SendBeacon(); },
                   [&](AnswersDue&) { Carry(answers_.CopiesDue(env_.Now(), env_.WallNow())); },
                   [&](Found& found) { Carry(AnswerFound(found)); },
                   [&](PageAsked& page) {
                     // The page made from what the daemon holds as it
                     // stands: no lock, no thread.
                     status_server_.Answer(page.request, [this](const std::string& path) { return PageFor(path); });
                   },
                   [&](PositionsStep& positions) {
                     // Copied out: the step may queue the next one, and the queue grow.
                     const auto step = positions.step;
                     step();
                   },
               },
               inputs_[i]);
  }
  inputs_.clear();
}

void VelmodDaemon::LinkChangedNow(const velmod::LinkId& link) {
  if (WhyLinkCannotSend(link).empty()) Carry(scheduler_.LinkBack(link, env_.Now()));
}

}  // namespace velmod_runtime
