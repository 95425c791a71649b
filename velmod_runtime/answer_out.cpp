#include "velmod_runtime/answer_out.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>

#include "base/sanitized.h"
#include "velmod/kept_questions.h"
#include "station_folder/request_log.h"
#include "velmod_runtime/answer_log_line.h"
#include "velmod_runtime/kept_file.h"

namespace velmod_runtime {

void AnswerOut::Say(const std::string& line) { events_.Record(velmod::Note(line)); }

void AnswerOut::Load() {
  const auto text = env_.files().Read(answers_path_, 1024 * 1024);
  if (!text) {
    Say(text.error().Within("the answers awaiting an ack cannot be read").message());
    return;
  }
  if (!*text) return;
  const auto stale = delivery_.Load(**text, env_.Now(), env_.WallNow());
  // "owed BY ASKER REPLY": the log line of an answer whose velmo may not
  // have written it; paid once that velmo must have ended.
  std::istringstream lines(**text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string word, by, asker;
    if (!(fields >> word >> by >> asker) || word != "owed") continue;
    const auto at = velmod::ParseUtc(by);
    const auto rest = fields.tellg();
    if (!at || rest < 0) continue;
    owed_ = OwedLine{asker, line.substr(std::min(line.size(), static_cast<std::size_t>(rest) + 1)), *at};
  }
  if (owed_) {
    Say("the request log line of the answer to " + owed_->asker +
        " begun before the restart is checked once its velmo has ended; no velmo runs until then");
    ScheduleOwedLine();
  }
  for (const auto& copy : stale) GiveUp(copy, "its resends all fell due while velmod was down", false);
  if (!stale.empty()) {
    Say(std::to_string(stale.size()) + " answer part" + (stale.size() == 1 ? "" : "s") +
        " given up (not confirmed): " + (stale.size() == 1 ? "its" : "their") +
        " resends all fell due while velmod was down");
    Keep();
  }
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
  std::string text = delivery_.Text();
  if (owed_ && owed_->reply.find_first_of("\r\n") == std::string::npos) {
    text += "owed " + velmod::UtcText(owed_->by) + " " + owed_->asker + " " + owed_->reply + "\n";
  }
  KeepFile(env_, answers_path_, text, "the answers awaiting an ack", unkept_said_,
           [this](const std::string& line) { Say(line); });
}

void AnswerOut::CopyNotSent(const velmod::AnswerCopy& copy, const std::string& why) {
  events_.Record(velmod::NotSentEvent(copy.link, copy.to, "a copy of the answer to " + copy.to, why));
}

void AnswerOut::GiveUp(const velmod::AnswerCopy& copy, const std::string& why, bool logged) {
  events_.Record({velmod::QuestionEventKind::NotConfirmed, copy.to, "", "{" + copy.number + "} " + why, copy.link,
                  logged ? "the answer {" + copy.number + "} to " + copy.to : ""});
}

base::Status AnswerOut::Send(const velmod::AnswerCopy& copy, velmod::FrameKind kind) {
  const auto now = env_.Now();
  // Awaited, and kept so after the turn, before any copy goes: the outbox
  // lets it out only after the turn.
  if (!delivery_.Queued(copy, now, env_.WallNow())) return base::Ok();  // acknowledged already
  unkept_ = true;
  if (auto queued = Out(copy, kind); !queued) return queued;
  Schedule();
  return base::Ok();
}

void AnswerOut::Sent(const velmod::OutgoingFrame& frame) {
  const velmod::AnswerCopy copy{frame.link, frame.packet, frame.to, frame.number};
  copies_.Sent(copy, env_.Now());
  delivery_.Sent(copy, env_.Now(), env_.WallNow());
  // Written after the turn (KeepIfChanged): its next resend counts from now.
  unkept_ = true;
  if (frame.kind == velmod::FrameKind::Resend) {
    Say("the answer {" + copy.number + "} to " + copy.to + " sent again over " + velmod::LinkName(copy.link) +
        ": not acknowledged yet");
  }
  Schedule();
}

void AnswerOut::NotSent(const velmod::OutgoingFrame& frame, const std::string& why) {
  const velmod::AnswerCopy copy{frame.link, frame.packet, frame.to, frame.number};
  delivery_.NotSent(copy, env_.Now());
  CopyNotSent(copy, why);
  Schedule();
}

void AnswerOut::ScheduleOwedLine() {
  const auto wait = std::chrono::duration_cast<env::Duration>(owed_->by - env_.WallNow());
  log_due_.Start(std::max(wait, env::Duration::zero()), [this] { fall_due_(Due::OwedLine); });
}

void AnswerOut::PayOwedLine() {
  if (!owed_) return;
  // Its velmo logged it (the whole answer, of which the parts kept may be
  // the first): nothing is owed.
  const auto last = env_.files().LastLine(request_log_);
  const auto logged = last ? station_folder::ReplyTextOfLogLine(*last, owed_->asker) : std::nullopt;
  if (logged && logged->starts_with(owed_->reply)) {
    owed_.reset();
    return Keep();
  }
  if (const auto written = AppendAnswerLogLine(env_, request_log_, owed_->asker, owed_->reply); !written) {
    Say("the request log line of the answer to " + owed_->asker + " could not be written: " +
        written.error().message());
  } else {
    Say("the request log holds the line of the answer to " + owed_->asker + " begun before the restart");
  }
  owed_.reset();
  Keep();
}

base::Status AnswerOut::Out(const velmod::AnswerCopy& copy, velmod::FrameKind kind) {
  if (auto queued = outbox_.Send({kind, copy.link, copy.packet, copy.to, copy.number, env_.Now()}); !queued) {
    delivery_.NotSent(copy, env_.Now());
    CopyNotSent(copy, queued.error().message());
    return queued;
  }
  return base::Ok();
}

base::Status AnswerOut::PassFirstCopy(const velmod::AnswerCopy& copy) {
  RunningAnswer& answer = *running_;
  answer.parts = copy.parts;
  answer.numbers.push_back(copy.number);
  answer.infos.push_back(copy.packet.info);
  // Owed until velmo (or velmod for it) logged the answer: a velmod that
  // dies now leaves the line to the next.
  owed_ = OwedLine{answer.asker, ReplyTextOfParts(answer.infos), env_.WallNow() + velmo_time_limit_};
  (void)delivery_.Queued(copy, env_.Now(), env_.WallNow());
  unkept_ = true;  // kept after the turn, before velmo hears that it passed
  answer.held.push_back(copy);
  if (static_cast<int>(answer.numbers.size()) < answer.parts) return base::Ok();  // its next part follows at once
  for (const auto& held : std::exchange(answer.held, {})) (void)Out(held, velmod::FrameKind::Answer);
  Schedule();
  return base::Ok();
}

void AnswerOut::RunEnded() {
  if (running_ && !running_->infos.empty()) {
    // One line for the answer, whatever it says ("Not in the list." too):
    // velmo under velmod shows nothing of its own (VELMO_UI=journal).
    Say("the answer to " + running_->asker + ": \"" + base::Sanitized(ReplyTextOfParts(running_->infos)) + "\"");
  }
  if (running_) {
    for (const auto& held : std::exchange(running_->held, {})) (void)Out(held, velmod::FrameKind::Answer);
  }
  const bool changed = running_ || owed_;
  running_.reset();
  owed_.reset();  // logged by velmo, or by velmod for it (VelmoRun::Reap)
  if (changed) Keep();
  Schedule();
}

base::Status AnswerOut::PassOn(const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first) {
  if (first) {
    kept_.MarkAnswering(taken.id, true);
    running_ = RunningAnswer{taken.sender.text(), {}, {}, 1, {}};
  }
  const std::string& asker = taken.sender.text();
  const bool first_of_part = running_ && std::find(running_->numbers.begin(), running_->numbers.end(),
                                                   copy.number) == running_->numbers.end();
  base::Status passed = base::Ok();
  switch (copies_.Offer(copy, env_.Now())) {
    case velmod::AnswerCopies::Decision::SendNow:
      passed = first_of_part ? PassFirstCopy(copy) : Send(copy, velmod::FrameKind::Answer);
      break;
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
  if (first && !passed) kept_.MarkAnswering(taken.id, false);
  return passed;
}

namespace {

// The outbox's waiting copies of message `number` to `sender`.
std::function<bool(const velmod::OutgoingFrame&)> CopiesOf(const aprs::CallSign& sender, const std::string& number) {
  return [to = sender.text(), number](const velmod::OutgoingFrame& frame) {
    return frame.IsAnswerPart() && frame.to == to && frame.number == number;
  };
}

}  // namespace

void AnswerOut::Acknowledged(const aprs::CallSign& sender, const std::string& number) {
  copies_.Acknowledged(sender, number, env_.Now());
  // The asker has it: nothing more goes. (An APRS-IS feed may carry
  // thousands of acks a second; most find nothing waiting.)
  if (outbox_.waiting() > 0) outbox_.Drop(CopiesOf(sender, number));
  if (const auto part = delivery_.Acknowledged(sender, number)) {
    events_.Record({velmod::QuestionEventKind::Delivered, sender.text(), "", "{" + number + "} acknowledged",
                    part->link, "the answer {" + number + "} to " + sender.text()});
    Keep();
  }
}

void AnswerOut::Rejected(const aprs::CallSign& sender, const std::string& number) {
  if (outbox_.waiting() > 0) outbox_.Drop(CopiesOf(sender, number));
  if (const auto part = delivery_.Rejected(sender, number)) {
    events_.Record({velmod::QuestionEventKind::Refused, sender.text(), "", "{" + number + "} rejected (rej" + number + ")",
                    part->link, "the answer {" + number + "} to " + sender.text()});
    Keep();
  }
}

void AnswerOut::SendDue() {
  for (const auto& copy : copies_.TakeDue(env_.Now())) {
    if (Send(copy, velmod::FrameKind::Answer)) {
      events_.Record(velmod::Note("second copy of the answer sent over " + velmod::LinkName(copy.link)));
    }
  }
  // A part whose link is down waits for it, without spending a resend; one
  // whose link velmod no longer has is given up.
  auto due = delivery_.TakeDue(env_.Now(), env_.WallNow(), [this](const velmod::LinkId& link) {
    if (!links_.Find(link)) return velmod::LinkReach::Gone;
    return links_.WhyCannotSend(link).empty() ? velmod::LinkReach::Up : velmod::LinkReach::Down;
  });
  // A copy that cannot go is said where it is refused, and due again later.
  for (const auto& copy : due.resend) (void)Send(copy, velmod::FrameKind::Resend);
  for (const auto& copy : due.unconfirmed) {
    GiveUp(copy, "never acknowledged, also after " + std::to_string(delivery_.max_resends()) + " resends");
  }
  for (const auto& copy : due.gone) {
    GiveUp(copy, "given up: velmod no longer has its link, " + velmod::LinkName(copy.link) + " (" +
                     links_.WhyCannotSend(copy.link) + ")");
  }
  if (!due.resend.empty() || !due.unconfirmed.empty() || !due.gone.empty()) Keep();
  Schedule();
}

void AnswerOut::Schedule() {
  auto next = copies_.NextDue();
  if (const auto resend = delivery_.NextDue(); resend && (!next || *resend < *next)) next = resend;
  if (next) {
    due_.Start(std::max(*next - env_.Now(), env::Duration::zero()), [this] { fall_due_(Due::Copies); });
  } else {
    due_.Stop();
  }
}

}  // namespace velmod_runtime
