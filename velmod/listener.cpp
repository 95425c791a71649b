#include "velmod/listener.h"

#include <utility>

#include "base/cp1252.h"
#include "base/sanitized.h"
#include "velmod/question.h"

namespace velmod {
namespace {

// Third-party packets nest when one gateway passes on another's; deeper
// than this is no question anyone meant to ask.
constexpr int kMaxThirdPartyDepth = 3;

// The key of an ack sent (or heard) on a link: the link, the station it
// answers, and the number it carries.
std::string AckKey(Via via, std::string_view to, std::string_view number) {
  return std::string(ViaName(via)) + '\n' + base::UpperCp1252(to) + '\n' + std::string(number);
}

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
  if (!frame.is_ui()) return;
  OnPacket(frame.source, frame.info, Via::Radio, now, heard_at);
}

void Listener::OnPacket(const std::string& source, std::string_view info, Via via, TimePoint now,
                        const std::string& heard_at) {
  if (shut_down_) return;
  OnMessage(source, info, via, now, heard_at, 0);
}

void Listener::OnMessage(const std::string& sender, std::string_view info, Via via, TimePoint now,
                         const std::string& heard_at, int depth) {
  // Our own frames, however they came back, are never questions. Our own
  // ack heard on a link (an IGate passed it to the radio) means that link
  // carried it.
  if (base::UpperCp1252(sender) == station_call_sign_) {
    const auto own = aprs::ParseAprsMessage(info);
    if (own && own->acknowledged) acknowledged_.Remember(AckKey(via, own->addressee, *own->acknowledged), now);
    return;
  }
  if (const auto inner = aprs::ParseThirdParty(info)) {
    if (depth < kMaxThirdPartyDepth) OnMessage(inner->source, inner->info, via, now, heard_at, depth + 1);
    return;
  }
  const auto message = aprs::ParseAprsMessage(info);
  if (!message || base::UpperCp1252(message->addressee) != station_call_sign_) return;
  if (message->is_ack_or_reject) {
    // "ackNN": the sender has an answer; a copy still held back need not go.
    if (message->acknowledged) actions_.OnAcknowledged(sender, *message->acknowledged);
    return;
  }

  if (message->number) {
    // The same question again: answered once, where it was heard first, and
    // acknowledged on the link it came on. A repeat on a link it was heard
    // on before (the sender's retry, a digipeated copy) is acknowledged
    // again; the first copy on another link (the radio's question gated to
    // APRS-IS) is not when that link carried the ack in the last 30 s.
    const std::string question_key = sender + '\n' + *message->number;
    if (numbered_.Contains(question_key, now)) {
      const std::string on_link = std::string(ViaName(via)) + '\n' + question_key;
      const bool acked_lately =
          !heard_on_.Contains(on_link, now) && acknowledged_.Contains(AckKey(via, sender, message->ack_id), now);
      heard_on_.Remember(on_link, now);
      if (!acked_lately && ready_[static_cast<int>(via)]) Acknowledge(sender, *message, via, now);
      actions_.Report("duplicate from " + sender + " {" + *message->number + "} on " + ViaName(via) +
                      ": not answered again" + (acked_lately ? " (acknowledged there within 30 s)" : ""));
      actions_.OnEvent({QuestionEventKind::Repeat, sender, base::Sanitized(message->text), "", via});
      return;
    }
  } else if (unnumbered_.Contains(sender + '\n' + message->text, now)) {
    actions_.Report("copy of \"" + base::Sanitized(message->text) + "\" from " + sender + " on " + ViaName(via) +
                    " within " + DurationText(std::chrono::duration_cast<std::chrono::seconds>(CopyWindowTime)) +
                    ": not answered again");
    return;
  }
  Take(sender, *message, via, now, heard_at);
}

void Listener::Acknowledge(const std::string& sender, const aprs::AprsMessage& message, Via via, TimePoint now) {
  const auto sent = actions_.SendMessage(via, aprs::AckMessage(sender, message.ack_id));
  if (sent) acknowledged_.Remember(AckKey(via, sender, message.ack_id), now);
  if (!sent) {
    actions_.OnEvent({QuestionEventKind::NotSent, sender, base::Sanitized(message.text),
                      "ack" + message.ack_id + " not sent over " + ViaName(via) + ": " + sent.error().message(), via});
  }
  actions_.Report(std::string(sent ? "acknowledged " : "could not acknowledge ") + sender + " {" + message.ack_id +
                  "} on " + ViaName(via) + (sent ? "" : ": " + sent.error().message()));
}

void Listener::Take(const std::string& sender, const aprs::AprsMessage& message, Via via, TimePoint now,
                    const std::string& heard_at) {
  // Not acknowledged while it cannot be answered: the sender's retry comes
  // once velmod can answer (or over the other link).
  const int link = static_cast<int>(via);
  const std::string why_not = !paused_because_.empty() ? paused_because_ : ready_[link] ? "" : not_ready_because_[link];
  if (!why_not.empty()) {
    const std::string heard = base::Sanitized(message.text);
    actions_.Report("question from " + sender + " on " + ViaName(via) + " not taken (not acknowledged): " + why_not);
    actions_.OnEvent({QuestionEventKind::NotTaken, sender, heard, why_not, via});
    return;
  }
  const auto remember = [&] {
    if (message.number) {
      numbered_.Remember(sender + '\n' + *message.number, now);
      heard_on_.Remember(std::string(ViaName(via)) + '\n' + sender + '\n' + *message.number, now);
    } else {
      unnumbered_.Remember(sender + '\n' + message.text, now);
    }
  };
  const Question question = ParseQuestion(message.text);
  if (question.key.empty()) {
    // Nothing to look up, and nothing a retry would change: acknowledged so
    // that the sender stops.
    remember();
    if (message.number) Acknowledge(sender, message, via, now);
    actions_.Report("empty question from " + sender + ": nothing to look up");
    return;
  }
  const std::string key = base::Sanitized(question.key);
  // A question that is not taken is neither acknowledged nor remembered: the
  // sender's own retry brings it again.
  const std::string not_taken = "question from " + sender + " for " + key + " not taken (not acknowledged): ";
  const auto refuse = [&](const std::string& why) {
    actions_.Report(not_taken + why);
    actions_.OnEvent({QuestionEventKind::NotTaken, sender, base::Sanitized(message.text), why, via});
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
  if (const auto prepared = actions_.PrepareRequest(id, heard); !prepared) {
    actions_.Report(prepared.error().message());
    refuse("the request cannot be written");
    return;
  }
  actions_.OnEvent({QuestionEventKind::Taken, sender, heard.heard, "", via});
  remember();
  sender_limit_.Count(sender, now);
  queue_.Push(sender, Taken{id, std::move(heard), station_call_sign_, via, now});
  if (message.number) Acknowledge(sender, message, via, now);
  actions_.Report("question heard from " + sender + " on " + ViaName(via) + ": " + key +
                  (question.long_form ? " (long form)" : ""));
  StartNext(now);
}

void Listener::Event(QuestionEventKind kind, const Taken& taken, const std::string& detail) {
  actions_.OnEvent({kind, taken.question.sender, taken.question.heard, detail, taken.via});
}

std::optional<Listener::Taken> Listener::NextDue(TimePoint now) {
  for (auto it = retrying_.begin(); it != retrying_.end(); ++it) {
    if (it->not_before <= now && ready_[static_cast<int>(it->via)]) {
      Taken due = std::move(*it);
      retrying_.erase(it);
      return due;
    }
  }
  while (auto next = queue_.Pop()) {
    if (ready_[static_cast<int>(next->via)]) return next;
    next->not_before = now;
    retrying_.push_back(std::move(*next));
  }
  return std::nullopt;
}

void Listener::GiveUpStale(TimePoint now) {
  for (auto it = retrying_.begin(); it != retrying_.end();) {
    if (now - it->taken_at < MaxAnswerAge) {
      ++it;
      continue;
    }
    const std::string why = "its link (" + std::string(ViaName(it->via)) + ") did not stand within " +
                            std::to_string(std::chrono::duration_cast<std::chrono::minutes>(MaxAnswerAge).count()) +
                            " min of being asked, after " + std::to_string(it->attempts) + " attempt(s)";
    actions_.DiscardRequest(it->id);
    actions_.Report("question from " + it->question.sender + " " + it->question.key + " given up: " + why);
    Event(QuestionEventKind::GivenUp, *it, why);
    it = retrying_.erase(it);
  }
}

void Listener::StartNext(TimePoint now) {
  while (!running_ && !shut_down_) {
    auto next = NextDue(now);
    if (!next) return;
    const std::string who = next->question.sender + " " + next->question.key;
    if (next->asked_of != station_call_sign_) {
      // Asked of another call: answering it from this one would be an
      // answer from a station nobody asked.
      actions_.DiscardRequest(next->id);
      const std::string why = "asked of " + next->asked_of + ", but the station is now " + station_call_sign_;
      actions_.Report("question from " + who + " given up: " + why);
      Event(QuestionEventKind::GivenUp, *next, why);
      continue;
    }
    if (next->attempts > 0 && now - next->taken_at >= MaxAnswerAge) {
      const std::string why = "not answered within " +
                              std::to_string(std::chrono::duration_cast<std::chrono::minutes>(MaxAnswerAge).count()) +
                              " min of being asked, after " + std::to_string(next->attempts) + " attempt(s)";
      actions_.DiscardRequest(next->id);
      actions_.Report("question from " + who + " given up: " + why);
      Event(QuestionEventKind::GivenUp, *next, why);
      continue;
    }
    // A retry writes its request again: the last run took it.
    if (next->attempts > 0) {
      if (const auto prepared = actions_.PrepareRequest(next->id, next->question); !prepared) {
        const std::string why = "the request cannot be written: " + prepared.error().message();
        actions_.Report("question from " + who + " given up: " + why);
        Event(QuestionEventKind::GivenUp, *next, why);
        continue;
      }
    }
    ++next->attempts;
    if (const auto started = actions_.StartVelmo(next->id, next->question, next->asked_of, next->via); !started) {
      actions_.Report("velmo could not be started for " + who + ": " + started.error().message());
      RetryOrGiveUp(std::move(*next), "velmo could not be started: " + started.error().message(), now);
      continue;
    }
    running_ = true;
    running_for_ = who;
    started_ = now;
    stop_stage_ = 0;
    running_question_ = std::move(*next);
    actions_.Report("velmo started for " + running_for_ +
                    (running_question_->attempts > 1 ? " (attempt " + std::to_string(running_question_->attempts) + ")"
                                                     : ""));
  }
}

void Listener::RetryOrGiveUp(Taken taken, const std::string& why, TimePoint now) {
  const std::string who = taken.question.sender + " " + taken.question.key;
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - taken.taken_at);
  if (shut_down_ || taken.attempts >= MaxAnswerAttempts || now - taken.taken_at >= MaxAnswerAge) {
    const std::string detail = why + "; given up after " + std::to_string(taken.attempts) + " attempt(s) in " +
                               std::to_string(age.count()) + " s";
    actions_.Report("question from " + who + " not answered: " + detail);
    Event(QuestionEventKind::GivenUp, taken, detail);
    return;
  }
  taken.not_before = now + RetryWait * (1 << (taken.attempts - 1));
  const std::string detail = why + "; attempt " + std::to_string(taken.attempts) + " of " +
                             std::to_string(MaxAnswerAttempts) + ", run again once the " + ViaName(taken.via) +
                             " link stands";
  actions_.Report("question from " + who + " not answered yet: " + detail);
  Event(QuestionEventKind::WillRetry, taken, detail);
  retrying_.push_back(std::move(taken));
}

void Listener::OnVelmoEnded(const VelmoEnding& ending, TimePoint now) {
  if (!running_) return;
  running_ = false;
  Taken ended = std::move(*running_question_);
  running_question_.reset();
  actions_.Report("velmo for " + running_for_ + " " + ending.Text());
  running_for_.clear();
  if (ending.answered()) {
    Event(QuestionEventKind::Answered, ended, "");
  } else if (ending.worth_retrying() && stop_stage_ == 0) {
    RetryOrGiveUp(std::move(ended), "velmo " + ending.Text(), now);
  } else {
    Event(QuestionEventKind::Failed, ended, ending.Text());
  }
  StartNext(now);
}

void Listener::OnTick(TimePoint now) {
  GiveUpStale(now);
  if (!running_) {
    StartNext(now);
    return;
  }
  if (stop_stage_ == 0 && now - started_ >= limits_.velmo_time_limit) {
    stop_stage_ = 1;
    actions_.Report("velmo for " + running_for_ + " still runs after " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits_.velmo_time_limit).count()) +
                    " s: stopping it");
    actions_.StopVelmo(false);
    Event(QuestionEventKind::Stopped, *running_question_, "");
  } else if (stop_stage_ == 1 && now - started_ >= limits_.velmo_time_limit + limits_.kill_grace) {
    stop_stage_ = 2;
    actions_.StopVelmo(true);
  }
}

void Listener::SetLinkReady(Via via, bool ready, TimePoint now, const std::string& why_not) {
  const int i = static_cast<int>(via);
  not_ready_because_[i] = ready ? "" : !why_not.empty() ? why_not : std::string("the ") + ViaName(via) + " link cannot answer";
  if (ready == ready_[i]) return;
  ready_[i] = ready;
  if (!ready) return;
  // The link is back: what waits for it runs now.
  for (auto& waiting : retrying_) {
    if (waiting.via == via) waiting.not_before = now;
  }
  StartNext(now);
}

void Listener::PauseTaking(const std::string& why) { paused_because_ = why; }

void Listener::ResumeTaking() { paused_because_.clear(); }

void Listener::Shutdown() {
  shut_down_ = true;
  if (queued() > 0) actions_.Report(std::to_string(queued()) + " question(s) waiting were not answered: velmod stops");
  const auto drop = [this](const Taken& dropped) {
    actions_.DiscardRequest(dropped.id);
    Event(QuestionEventKind::GivenUp, dropped, "velmod stopped before answering it");
  };
  while (auto dropped = queue_.Pop()) drop(*dropped);
  for (const auto& dropped : retrying_) drop(dropped);
  retrying_.clear();
}

}  // namespace velmod
