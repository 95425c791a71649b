#include "velmod/listener.h"

#include "base/cp1252.h"
#include "base/sanitized.h"
#include "velmod/question.h"

namespace velmod {
namespace {

// Third-party packets nest when one gateway passes on another's; deeper
// than this is no question anyone meant to ask.
constexpr int kMaxThirdPartyDepth = 3;

std::string DurationText(std::chrono::seconds window) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(window).count();
  return minutes * 60 == window.count() ? std::to_string(minutes) + " min" : std::to_string(window.count()) + " s";
}

}  // namespace

std::chrono::milliseconds VelmoTimeLimit(int start_delay_ms, int resend_delay_ms) {
  return std::chrono::milliseconds(start_delay_ms) + std::chrono::milliseconds(resend_delay_ms) + VelmoMargin;
}

Listener::Listener(std::string station_call, ListenerActions& actions, ListenerLimits limits)
    : station_call_sign_(base::UpperCp1252(station_call)),
      actions_(actions),
      limits_(limits),
      sender_limit_(limits.sender_limit, limits.sender_window) {}

void Listener::SetStationCallSign(const std::string& station_call) { station_call_sign_ = base::UpperCp1252(station_call); }

void Listener::OnFrame(const aprs::Ax25Frame& frame, TimePoint now, const std::string& heard_at) {
  if (shut_down_ || !frame.is_ui()) return;
  OnMessage(frame.source, frame.info, now, heard_at, 0);
}

void Listener::OnMessage(const std::string& sender, std::string_view info, TimePoint now,
                         const std::string& heard_at, int depth) {
  // Our own frames, however they came back, are never questions.
  if (base::UpperCp1252(sender) == station_call_sign_) return;
  if (const auto inner = aprs::ParseThirdParty(info)) {
    if (depth < kMaxThirdPartyDepth) OnMessage(inner->source, inner->info, now, heard_at, depth + 1);
    return;
  }
  const auto message = aprs::ParseAprsMessage(info);
  if (!message || base::UpperCp1252(message->addressee) != station_call_sign_) return;
  if (message->is_ack_or_reject) return;

  if (message->number) {
    if (numbered_.Contains(sender + '\n' + *message->number, now)) {
      Acknowledge(sender, *message, "acknowledged ");
      actions_.Report("duplicate from " + sender + " {" + *message->number + "}: not answered again");
      actions_.OnEvent({QuestionEventKind::Repeat, sender, base::Sanitized(message->text), ""});
      return;
    }
  } else if (unnumbered_.Contains(sender + '\n' + message->text, now)) {
    actions_.Report("copy of \"" + base::Sanitized(message->text) + "\" from " + sender +
                    " within " + DurationText(std::chrono::duration_cast<std::chrono::seconds>(CopyWindowTime)) +
                    ": not answered again");
    return;
  }
  Take(sender, *message, now, heard_at);
}

void Listener::Acknowledge(const std::string& sender, const aprs::AprsMessage& message, const char* what) {
  const bool sent = actions_.SendMessage(aprs::AckMessage(sender, message.ack_id));
  actions_.Report(std::string(sent ? what : "could not acknowledge ") + sender + " {" + message.ack_id + "}");
}

void Listener::Take(const std::string& sender, const aprs::AprsMessage& message, TimePoint now,
                    const std::string& heard_at) {
  const auto remember = [&] {
    if (message.number) {
      numbered_.Remember(sender + '\n' + *message.number, now);
    } else {
      unnumbered_.Remember(sender + '\n' + message.text, now);
    }
  };
  const Question question = ParseQuestion(message.text);
  if (question.key.empty()) {
    // Nothing to look up, and nothing a retry would change: acknowledged so
    // that the sender stops.
    remember();
    if (message.number) Acknowledge(sender, message, "acknowledged ");
    actions_.Report("empty question from " + sender + ": nothing to look up");
    return;
  }
  const std::string key = base::Sanitized(question.key);
  // A question that is not taken is neither acknowledged nor remembered: the
  // sender's own retry brings it again.
  const std::string not_taken = "question from " + sender + " for " + key + " not taken (not acknowledged): ";
  const auto refuse = [&](const std::string& why) {
    actions_.Report(not_taken + why);
    actions_.OnEvent({QuestionEventKind::NotTaken, sender, base::Sanitized(message.text), why});
  };
  if (!sender_limit_.Allows(sender, now)) {
    refuse(std::to_string(limits_.sender_limit) + " questions from " + sender + " within " +
           DurationText(limits_.sender_window) + " already");
    return;
  }
  if (queue_.size() >= limits_.max_queued) {
    refuse("queue full");
    return;
  }
  const QuestionId id = next_id_++;
  station_folder::HeardQuestion heard{sender, base::Sanitized(message.text), key, question.long_form, heard_at};
  if (!actions_.PrepareRequest(id, heard)) {
    refuse("the request cannot be written");
    return;
  }
  actions_.OnEvent({QuestionEventKind::Taken, sender, heard.heard, ""});
  remember();
  sender_limit_.Count(sender, now);
  queue_.Push(sender, Taken{id, std::move(heard)});
  if (message.number) Acknowledge(sender, message, "acknowledged ");
  actions_.Report("question heard from " + sender + ": " + key + (question.long_form ? " (long form)" : ""));
  StartNext(now);
}

void Listener::StartNext(TimePoint now) {
  while (!running_ && !queue_.empty()) {
    Taken next = *queue_.Pop();
    const std::string who = next.question.sender + " " + next.question.key;
    if (actions_.StartVelmo(next.id, next.question)) {
      running_ = true;
      running_for_ = who;
      running_question_ = next.question;
      started_ = now;
      stop_stage_ = 0;
      actions_.Report("velmo started for " + running_for_);
    } else {
      actions_.Report("velmo could not be started for " + who);
    }
  }
}

void Listener::OnVelmoEnded(const VelmoEnding& ending, TimePoint now) {
  if (!running_) return;
  running_ = false;
  actions_.Report("velmo for " + running_for_ + " " + ending.Text());
  actions_.OnEvent({ending.answered() ? QuestionEventKind::Answered : QuestionEventKind::Failed,
                    running_question_.sender, running_question_.heard, ending.answered() ? "" : ending.Text()});
  running_for_.clear();
  if (!shut_down_) StartNext(now);
}

void Listener::OnTick(TimePoint now) {
  if (!running_) return;
  if (stop_stage_ == 0 && now - started_ >= limits_.velmo_time_limit) {
    stop_stage_ = 1;
    actions_.Report("velmo for " + running_for_ + " still runs after " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits_.velmo_time_limit).count()) +
                    " s: stopping it");
    actions_.StopVelmo(false);
    actions_.OnEvent({QuestionEventKind::Stopped, running_question_.sender, running_question_.heard, ""});
  } else if (stop_stage_ == 1 && now - started_ >= limits_.velmo_time_limit + limits_.kill_grace) {
    stop_stage_ = 2;
    actions_.StopVelmo(true);
  }
}

void Listener::Shutdown() {
  shut_down_ = true;
  if (!queue_.empty()) actions_.Report(std::to_string(queue_.size()) + " queued question(s) dropped at shutdown");
  while (auto dropped = queue_.Pop()) actions_.DiscardRequest(dropped->id);
}

}  // namespace velmod
