// What the links, velmo, the answers' timers and the status page's readers
// told during a turn, carried out after it in the order it came: never
// inside a link's or a stream's own read or send, and by the one executor
// the rest goes through.
#include "velmod_runtime/status_routes.h"
#include "velmod_runtime/velmod_daemon.h"

namespace velmod_runtime {

void VelmodDaemon::TakeInputs() {
  // Taken in place: what carrying one out queues is taken in this same
  // pass (a deque's elements stay where they are as it grows at its end).
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    const auto& input = inputs_[i];
    if (const auto* heard = std::get_if<HeardOn>(&input)) {
      // Every station heard with a position, whatever else its packet is.
      positions_.Heard(heard->packet, heard->link);
      HeardOnPage(heard->packet, heard->link);
      clients_.clients().Heard(heard->packet);  // before the listener, which may answer it
      Carry(listener_.OnPacket(heard->packet, heard->link, env_.Now(), env_.WallNow()));
    } else if (const auto* sent = std::get_if<SentOn>(&input)) {
      if (sent->frame.IsAnswerPart()) Carry(answers_.Sent(sent->frame, env_.Now(), env_.WallNow()));
      if (sent->frame.kind == velmod::FrameKind::Beacon) recorder_.BeaconSent();
      if (sent->frame.link.network() == velmod::Network::Radio) {
        recorder_.RadioSent(sent->frame.link, sent->frame.kind == velmod::FrameKind::Ack);
      }
      if (sent->frame.IsMessage() && sent->frame.to) {
        clients_.clients().MessageSent(*sent->frame.to, sent->frame.number, env_.Now());
      }
    } else if (const auto* not_sent = std::get_if<NotSentOn>(&input)) {
      Carry(FrameNotSent(not_sent->frame, not_sent->why, not_sent->dropped));
    } else if (const auto* due = std::get_if<AnswersDue>(&input)) {
      if (due->what == AnswersDue::What::Copies) {
        Carry(answers_.CopiesDue(env_.Now(), env_.WallNow()));
      } else {
        // The log's last line says whether its velmo wrote the line owed.
        const auto last = env_.files().LastLine(folder_.log());
        Carry(answers_.OwedLineDue(last ? std::optional<std::string>(*last) : std::nullopt));
      }
    } else if (const auto* page = std::get_if<PageAsked>(&input)) {
      // The page made now, from what the daemon holds as it stands: no
      // lock, no thread.
      status_server_.Answer(page->request, [this](const std::string& path) { return RenderStatusPath(path, Snapshot()); });
    } else if (const auto* positions = std::get_if<PositionsStep>(&input)) {
      // Copied out: the step may queue the next one, and the queue grow.
      const auto step = positions->step;
      step();
    } else {
      LinkChangedNow(std::get<LinkChanged>(input).link);
    }
  }
  inputs_.clear();
  // What velmo handed over this turn, once the links' news is in (a link
  // lost meanwhile refuses its copies).
  if (run_) run_->TakeOffered();
}

void VelmodDaemon::LinkChangedNow(const velmod::LinkId& link) {
  if (WhyLinkCannotSend(link).empty()) Carry(scheduler_.LinkBack(link, env_.Now()));
  // velmo's answer cannot go out over a link that is down: its stream is
  // closed, so that velmo knows at once instead of at its time limit.
  if (run_) {
    if (const auto why = WhyLinkCannotSend(run_->taken().link); !why.empty()) run_->LinkDown(why);
  }
}

}  // namespace velmod_runtime
