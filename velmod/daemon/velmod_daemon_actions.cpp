// Where the daemon carries out what its decisions return, in one place, and
// what it sends itself: the acks and replies of a turn, once what they
// acknowledge is kept, and the beacon, all through the outbox, as the
// answers go (velmod_daemon_answers.cpp).

#include "aprs/aprs_message.h"
#include "base/cp1252.h"
#include "velmod/daemon/kept_file.h"
#include "velmod/daemon/overloaded.h"
#include "velmod/daemon/velmod_daemon.h"

namespace velmod_runtime {

void VelmodDaemon::Carry(velmod::Actions actions) {
  // What an action makes a decision return comes next, ahead of the rest:
  // the order is the one the decisions would have had calling each other.
  for (std::size_t i = 0; i < actions.size(); ++i) {
    velmod::Actions more = std::visit(
        Overloaded{
            [&](velmod::KeepQuestion& keep) -> velmod::Actions { return kept_.Keep(keep.taken), velmod::Actions{}; },
            [&](velmod::SettleQuestion& settle) -> velmod::Actions { return kept_.Settle(settle.id), velmod::Actions{}; },
            [&](velmod::SendAck& ack) -> velmod::Actions { return QueueAck(ack), velmod::Actions{}; },
            [&](velmod::SendReply& reply) -> velmod::Actions { return QueueReply(reply), velmod::Actions{}; },
            [&](velmod::ScheduleQuestion& schedule) { return scheduler_.Add(std::move(schedule.taken), env_.Now()); },
            [&](velmod::LookUp& look) { return LookUp(std::move(look.taken)); },
            [&](velmod::AnswerAcknowledged& ack) { return answers_.Acknowledged(ack.sender, ack.number, env_.Now()); },
            [&](velmod::AnswerRejected& rej) { return answers_.Rejected(rej.sender, rej.number, env_.Now()); },
            [&](velmod::SendFrame& send) { return SendFrame(send.frame); },
            [&](velmod::DropWaiting& drop) -> velmod::Actions { return DropWaiting(drop), velmod::Actions{}; },
            [&](velmod::MarkAnswering& mark) -> velmod::Actions {
              return kept_.MarkAnswering(mark.id, true), velmod::Actions{};
            },
            [&](velmod::KeepAnswers& keep) -> velmod::Actions { return KeepAnswers(keep), velmod::Actions{}; },
            [&](velmod::WakeAnswers& wake) -> velmod::Actions { return WakeAnswers(wake), velmod::Actions{}; },
            [&](velmod::AnswerWent& went) { return scheduler_.Went(went.taken, env_.Now()); },
            [&](velmod::LogAnswer& log) { return WriteLogLine(log); },
            [&](velmod::RestrictPrivacy& privacy) -> velmod::Actions {
              const std::string told = privacy_.Request(privacy.sender, privacy.named);
              PrivacyRead();  // the request reads the list again where the operator changed it
              QueueReply({privacy.link, privacy.sender, told, velmod::Subject::PrivacyReply, "", "", privacy.reply_ack});
              // Logged, shown and counted as a lookup's answer is.
              velmod::QuestionEvent answered{velmod::QuestionEventKind::PrivacyAnswered, privacy.sender,
                                             privacy.heard, told,
                                             privacy.link, velmod::Subject::AskedOfVelmod};
              Record(answered);
              return {};
            },
            [&](velmod::AnswerPosition& asked) -> velmod::Actions {
              const std::string answer = PositionAnswerFor(asked.station);
              QueueReply({asked.link, asked.to, answer, velmod::Subject::PositionReply, "", asked.station,
                          asked.reply_ack});
              velmod::QuestionEvent answered{velmod::QuestionEventKind::PositionAnswered, asked.to, asked.heard,
                                             answer, asked.link, velmod::Subject::AskedOfVelmod};
              answered.key = base::UpperCp1252(asked.station);
              Record(answered);
              return {};
            },
            [&](velmod::QuestionEvent& event) -> velmod::Actions { return Record(event), velmod::Actions{}; },
        },
        actions[i]);
    if (more.empty()) continue;
    actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
  }
}

void VelmodDaemon::KeepNumbers() {
  KeepFile(env_, folder_.velmod_numbers(), numbers_.Text(), "the answers' message numbers", numbers_unkept_,
           [this](const std::string& line) { Say(line); });
}

void VelmodDaemon::QueueAck(const velmod::SendAck& ack) {
  // An ack goes out after the turn, once what it acknowledges is kept
  // (SendAcks): the questions of one read are kept in one write.
  const velmod::OutgoingFrame frame{velmod::FrameKind::Ack, ack.link,
                                    aprs::Packet::Through(identity_.call_sign.text(), identity_.path,
                                                          aprs::AckMessage(ack.to.text(), ack.ack_id)),
                                    ack.to, ack.ack_id, env_.Now()};
  if (const auto why = WhyLinkCannotSend(ack.link); !why.empty()) return NotSent(frame, why);
  turn_frames_.push_back(frame);
}

void VelmodDaemon::QueueReply(const velmod::SendReply& reply) {
  if (const auto why = WhyLinkCannotSend(reply.link); !why.empty()) {
    auto event = velmod::NotSentEvent(reply.link, reply.to, reply.what, why);
    event.heard = reply.heard;
    event.key = reply.key;
    return Record(event);
  }
  // In parts as long as the asker's client shows (velmod's replies are
  // ASCII in every character set), each numbered from the asker's own
  // sequence, as its answers are: a client takes a number it has seen from
  // this station for a repeat.
  const velmod::ChosenForm form = clients_.clients().FormFor(reply.to, station_form_);
  const auto parts = aprs::SplitMessageText(reply.text, aprs::TextBytes::Utf8, form.chars);
  int number = numbers_.Take(reply.to, static_cast<int>(parts.size()));
  KeepNumbers();
  if (parts.size() > 1) Say("velmod's reply to " + reply.to.text() + " in " + std::to_string(parts.size()) + " parts: " + form.Text());
  for (const auto& part : parts) {
    const std::string id = std::to_string(number) + (reply.reply_ack.empty() ? "" : "}" + reply.reply_ack);
    turn_frames_.push_back({velmod::FrameKind::Reply, reply.link,
                            aprs::Packet::Through(identity_.call_sign.text(), identity_.path,
                                                  aprs::FormatMessage(reply.to.text(), part, id)),
                            reply.to, std::to_string(number), env_.Now()});
    number = number >= velmod::AnswerNumberMax ? 1 : number + 1;
  }
}

void VelmodDaemon::SendBeacon() {
  beacon_timer_.Start(beacon_.every, [this] { inputs_.emplace_back(BeaconDue{}); });
  // On every radio port of every link named: a station on two channels
  // is heard on both.
  for (const auto& link : links_.PortIds()) {
    if (std::find(beacon_.networks.begin(), beacon_.networks.end(), link.network()) == beacon_.networks.end()) continue;
    if (!WhyLinkCannotSend(link).empty()) continue;  // the next one comes in time
    const velmod::OutgoingFrame beacon{velmod::FrameKind::Beacon, link,
                                       aprs::Packet::Through(identity_.call_sign.text(), identity_.path, ">" + beacon_.text),
                                       std::nullopt, "", env_.Now()};
    if (const auto queued = outbox_.Send(beacon); !queued) NotSent(beacon, queued.error().message());
  }
}

void VelmodDaemon::SendAcks() {
  // Kept before acknowledged: what cannot be kept is not acknowledged, so
  // that its sender retries (and a velmod killed now owes it nothing).
  // Counted on the page; the kept file says it once while it lasts.
  if (!kept_.Flush()) {
    for (const auto& frame : std::exchange(turn_frames_, {})) {
      if (frame.kind != velmod::FrameKind::Ack) continue;
      Record({velmod::QuestionEventKind::NotSent, frame.to, "", "the question could not be kept for a restart",
              frame.link, velmod::Subject::None});
    }
    return;
  }
  for (auto& frame : std::exchange(turn_frames_, {})) {
    if (const auto sent = outbox_.Send(frame); !sent) NotSent(frame, sent.error().message());
  }
}

}  // namespace velmod_runtime
