// Where the answer half's actions reach the world: its frames to the
// outbox, what it awaits to its file, its wakes to timers that only queue
// an input, and the request log's line it owes. What it decides is
// velmod::AnswerOut's; this is how the daemon carries it out.
#include "velmod_runtime/answer_log_line.h"
#include "velmod_runtime/kept_file.h"
#include "velmod_runtime/velmod_daemon.h"

namespace velmod_runtime {

void VelmodDaemon::LoadAnswers() {
  const auto text = env_.files().Read(folder_.velmod_answers(), 1024 * 1024);
  if (!text) return Say(text.error().Within("the answers awaiting an ack cannot be read").message());
  if (*text) Carry(answers_.Load(**text, env_.Now(), env_.WallNow()));
}

void VelmodDaemon::PassOn(const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first) {
  Carry(answers_.PassOn(taken, copy, first, env_.Now(), env_.WallNow()));
}

velmod::Actions VelmodDaemon::SendFrame(const velmod::OutgoingFrame& frame) {
  if (const auto queued = outbox_.Send(frame); !queued) return FrameNotSent(frame, queued.error().message());
  return {};
}

velmod::Actions VelmodDaemon::FrameNotSent(const velmod::OutgoingFrame& frame, const std::string& why, bool dropped) {
  if (frame.IsAnswerPart() && dropped) return answers_.Dropped(frame, why, env_.Now(), env_.WallNow());
  if (frame.IsAnswerPart()) return answers_.NotSent(frame, why, env_.Now());
  NotSent(frame, why);
  return {};
}

void VelmodDaemon::DropWaiting(const velmod::DropWaiting& drop) {
  // An APRS-IS feed may carry thousands of acks a second; most find
  // nothing waiting.
  if (outbox_.waiting() == 0) return;
  outbox_.Drop([&](const velmod::OutgoingFrame& frame) {
    return frame.IsAnswerPart() && frame.to == drop.to && frame.number == drop.number;
  });
}

void VelmodDaemon::KeepAnswers(const velmod::KeepAnswers& keep) {
  KeepFile(env_, folder_.velmod_answers(), keep.text, "the answers awaiting an ack", answers_unkept_,
           [this](const std::string& line) { Say(line); });
}

void VelmodDaemon::WakeAnswers(const velmod::WakeAnswers& wake) {
  if (!wake.at) return answers_due_.Stop();
  answers_due_.Start(std::max(*wake.at - env_.Now(), env::Duration::zero()),
                     [this] { inputs_.emplace_back(std::in_place_type<AnswersDue>, AnswersDue::What::Copies); });
}

void VelmodDaemon::WakeForOwedLine(const velmod::WakeForOwedLine& wake) {
  const auto wait = std::chrono::duration_cast<env::Duration>(wake.by - env_.WallNow());
  owed_line_due_.Start(std::max(wait, env::Duration::zero()),
                       [this] { inputs_.emplace_back(std::in_place_type<AnswersDue>, AnswersDue::What::OwedLine); });
}

void VelmodDaemon::LogAnswer(const velmod::LogAnswer& log) {
  if (const auto written = AppendAnswerLogLine(env_, folder_.log(), log.asker, log.reply); !written) {
    Say("the request log line of " + log.what + " could not be written: " + written.error().message());
  } else if (!log.quiet) {
    Say("the request log holds the line of " + log.what);
  }
}

}  // namespace velmod_runtime
