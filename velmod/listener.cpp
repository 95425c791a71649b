#include "velmod/listener.h"

#include <algorithm>
#include <utility>

#include "base/cp1252.h"
#include "aprs/packet.h"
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

// A question's text as velmod keeps and remembers it: read as UTF-8 when it
// is valid UTF-8 (APRS clients send it so), as windows-1252 otherwise, and
// made safe for one line. A repeat is recognised by it, also after a
// restart, from the file of kept questions.
std::string HeardText(std::string_view raw) { return base::Sanitized(base::ExternalTextToCp1252(raw)); }

}  // namespace

std::chrono::milliseconds VelmoTimeLimit(int start_delay_ms, int resend_delay_ms) {
  return std::chrono::milliseconds(start_delay_ms) + std::chrono::milliseconds(resend_delay_ms) + VelmoMargin;
}

Listener::Listener(const station_folder::StationIdentity& station, ListenerActions& actions,
                   AnswerScheduler& scheduler, ListenerLimits limits)
    : station_(station),
      actions_(actions),
      scheduler_(scheduler),
      limits_(limits),
      sender_limit_(limits.sender_limit, limits.sender_window) {}

void Listener::OnPacket(std::string_view source, std::string_view info, Via via, TimePoint now,
                        const std::string& heard_at, WallTime heard_wall, int channel) {
  if (shut_down_) return;
  channel_ = channel;
  OnMessage(source, info, via, now, heard_at, heard_wall, 0);
}

void Listener::OnMessage(std::string_view source, std::string_view info, Via via, TimePoint now,
                         const std::string& heard_at, WallTime heard_wall, int depth) {
  if (const auto inner = aprs::PacketOfThirdParty(info)) {
    if (depth < kMaxThirdPartyDepth) OnMessage(inner->source, inner->info, via, now, heard_at, heard_wall, depth + 1);
    return;
  }
  const auto message = aprs::ParseAprsMessage(info);
  if (!message) return;
  const auto addressee = aprs::CallSign::Parse(message->addressee);
  const auto sender = aprs::CallSign::Parse(source);
  // Our own frames, however they came back, are never questions. Our own
  // ack heard on a link (an IGate passed it to the radio) means that link
  // carried it.
  if (sender && sender->text() == station_.call_sign) {
    const auto to = addressee;
    if (to && message->acknowledged) memory_.AckCarried(via, *to, *message->acknowledged, now);
    return;
  }
  if (!addressee || addressee->text() != station_.call_sign) return;
  if (!sender) {
    // An answer goes to the asker's call exactly; one that is no call
    // (too long, or other characters) cannot be answered, so it is not
    // acknowledged either.
    actions_.Report("message from \"" + base::Sanitized(source) + "\" on " + ViaName(via) +
                    " not taken: the sender is no call sign that can be answered (1 to 9 letters, digits or \"-\")");
    return;
  }
  if (message->is_ack_or_reject) {
    // "ackNN": the sender has an answer; a copy still held back need not go.
    if (message->acknowledged) actions_.OnAcknowledged(*sender, *message->acknowledged);
    return;
  }
  // A message in the reply-ack form "{MM}AA" acknowledges our AA as well.
  if (const auto brace = message->ack_id.find('}'); brace != std::string::npos && brace + 1 < message->ack_id.size()) {
    actions_.OnAcknowledged(*sender, message->ack_id.substr(brace + 1));
  }
  if (message->number && memory_.Numbered(*sender, *message->number, HeardText(message->text), now)) {
    return OnRepeat(*sender, *message, via, now);
  }
  if (!message->number && memory_.Unnumbered(*sender, HeardText(message->text), now)) {
    actions_.Report("copy of \"" + HeardText(message->text) + "\" from " + sender->text() + " on " +
                    ViaName(via) + " within " +
                    DurationText(std::chrono::duration_cast<std::chrono::seconds>(CopyWindowTime)) +
                    ": not answered again");
    return;
  }
  Take(*sender, *message, via, now, heard_at, heard_wall);
}

void Listener::OnRepeat(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now) {
  // The sender's retry, or the same question on the other link: answered
  // once, where it was heard first. A copy on a link that carried the ack
  // in the last 30 s (a digipeated copy; the radio's question gated to
  // APRS-IS whose ack an IGate passed back) gets no second ack.
  const bool acked_lately = memory_.AckedLately(via, sender, message.ack_id, now);
  if (!acked_lately && actions_.WhyLinkCannotSend(via).empty()) Acknowledge(sender, message, via, now);
  actions_.OnEvent({QuestionEventKind::Repeat, sender.text(), HeardText(message.text),
                    std::string("not answered again") +
                        (acked_lately ? " (acknowledged there within " + std::to_string(AckRepeatTime.count()) + " s)"
                                      : ""),
                    via, "duplicate from " + sender.text() + " {" + *message.number + "} on " + ViaName(via)});
}

void Listener::Acknowledge(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now) {
  const auto sent = actions_.SendMessage(via, channel_, aprs::AckMessage(sender.text(), message.ack_id));
  if (!sent) {
    return actions_.OnEvent({QuestionEventKind::NotSent, sender.text(), HeardText(message.text),
                             std::string("not sent over ") + ViaName(via) + ": " + sent.error().message(), via,
                             "an acknowledgement (ack" + message.ack_id + ") to " + sender.text()});
  }
  memory_.AckCarried(via, sender, message.ack_id, now);
  actions_.Report("acknowledged " + sender.text() + " {" + message.ack_id + "} on " + ViaName(via));
}

bool Listener::QueueHasRoom(TimePoint now) {
  while (!how_to_ask_sent_.empty() && now - how_to_ask_sent_.front() >= HowToAskHold) how_to_ask_sent_.pop_front();
  return scheduler_.HasRoom() && scheduler_.Held() + how_to_ask_sent_.size() < limits_.max_queued;
}

void Listener::Take(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now,
                    const std::string& heard_at, WallTime heard_wall) {
  // What velmo reads is windows-1252, whichever way the question came.
  const std::string heard = HeardText(message.text);
  const std::string& text = heard;
  const auto refuse = [&](const std::string& prefix, const std::string& why) {
    actions_.OnEvent({QuestionEventKind::NotTaken, sender.text(), heard, why, via, prefix});
  };
  // Not acknowledged while it cannot be answered: the sender's retry comes
  // once velmod can answer (or over the other link).
  const std::string why_not = !paused_because_.empty() ? paused_because_ : actions_.WhyLinkCannotSend(via);
  if (!why_not.empty()) return refuse("question from " + sender.text() + " on " + ViaName(via), why_not);
  const Question question = ParseQuestion(text);
  const std::string key = base::Sanitized(question.key);
  // A question that is not taken is neither acknowledged nor remembered: the
  // sender's own retry brings it again. Every question the sender asks
  // counts, an empty one too: each would put an ack on the air.
  const std::string prefix = "question from " + sender.text() + (key.empty() ? "" : " for " + key);
  if (!sender_limit_.Allows(sender.text(), now)) {
    return refuse(prefix, std::to_string(limits_.sender_limit) + (limits_.sender_limit == 1 ? " question" : " questions") +
                              " from " + sender.text() + " within " + DurationText(limits_.sender_window) + " already");
  }
  if (AsksHowToAsk(text)) {
    if (!QueueHasRoom(now)) return refuse(prefix, "queue full");
    how_to_ask_sent_.push_back(now);
    return AnswerHowToAsk(sender, message, via, now);
  }
  if (key.empty()) {
    // Nothing to look up, and nothing a retry would change: acknowledged so
    // that the sender stops.
    memory_.Taken(sender, message.number, heard, now);
    sender_limit_.Count(sender.text(), now);
    if (message.number) Acknowledge(sender, message, via, now);
    actions_.Report("empty question from " + sender.text() + ": nothing to look up");
    return;
  }
  if (!QueueHasRoom(now)) return refuse(prefix, "queue full");
  TakenQuestion taken{next_id_++, sender,
                      station_folder::HeardQuestion{sender.text(), heard, key, question.long_form, heard_at},
                      *aprs::CallSign::Parse(station_.call_sign), via, channel_, now};
  taken.heard_wall = heard_wall;
  taken.number = message.number;
  taken.channel = channel_;
  taken.reply_ack = message.number && message.ack_id.find('}') != std::string::npos;
  if (const auto writable = actions_.CheckRequestWritable(taken.question); !writable) {
    actions_.Report(writable.error().message());
    return refuse(prefix, "the request cannot be written");
  }
  // Kept before it is acknowledged: what velmod acknowledges it answers,
  // also after a restart.
  if (const auto kept = actions_.Keep(taken); !kept) {
    actions_.Report(kept.error().message());
    return refuse(prefix, "it cannot be kept for a restart");
  }
  actions_.OnEvent({QuestionEventKind::Taken, sender.text(), heard, "", via, ""});
  memory_.Taken(sender, message.number, heard, now);
  sender_limit_.Count(sender.text(), now);
  if (message.number) Acknowledge(sender, message, via, now);
  actions_.Report("question heard from " + sender.text() + " on " + ViaName(via) + ": " + key +
                  (question.long_form ? " (long form)" : ""));
  scheduler_.Add(std::move(taken), now);
}

}  // namespace velmod

namespace velmod {

void Listener::AnswerHowToAsk(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now) {
  // No velmo run, no log line: velmod answers it itself, acknowledged and
  // numbered as any answer, on the link it came by.
  memory_.Taken(sender, message.number, HeardText(message.text), now);
  sender_limit_.Count(sender.text(), now);
  if (message.number) Acknowledge(sender, message, via, now);
  how_to_ask_number_ = how_to_ask_number_ % 99999 + 1;
  const auto sent =
      actions_.SendMessage(via, channel_,
                           aprs::FormatMessage(sender.text(), HowToAskText, std::to_string(how_to_ask_number_)));
  const std::string heard = HeardText(message.text);
  if (!sent) {
    return actions_.OnEvent({QuestionEventKind::NotSent, sender.text(), heard,
                             std::string("not sent over ") + ViaName(via) + ": " + sent.error().message(), via,
                             "how to ask, for \"" + heard + "\" from " + sender.text() + ","});
  }
  actions_.OnEvent({QuestionEventKind::HowToAsk, sender.text(), heard, "", via,
                    "\"" + heard + "\" from " + sender.text() + " on " + ViaName(via)});
}

void Listener::RememberSettled(const KeptQuestion& k, TimePoint now, WallTime wall_now) {
  if (wall_now - k.heard >= RepeatWindowTime) return;
  memory_.Taken(k.sender, k.number, k.text, now);
  TakenQuestion taken{next_id_++, k.sender, station_folder::HeardQuestion{k.sender.text(), k.text, "", false, ""},
                      k.asked_of, k.via, k.channel, now};
  taken.heard_wall = k.heard;
  taken.number = k.number;
  taken.reply_ack = k.reply_ack;
  if (const auto kept = actions_.Keep(taken); !kept) actions_.Report(kept.error().message());
  actions_.Settled(taken);
}

void Listener::Restore(const std::vector<KeptQuestion>& kept, TimePoint now, WallTime wall_now,
                       const std::function<std::string(WallTime)>& heard_at) {
  for (const auto& k : kept) {
    const std::string who = k.sender.text() + " \"" + base::Sanitized(k.text) + "\" (heard on " + ViaName(k.via) + ")";
    if (k.state != KeptQuestion::State::Waiting) RememberSettled(k, now, wall_now);
    if (k.state == KeptQuestion::State::Settled) continue;
    if (k.state == KeptQuestion::State::Answering) {
      // Its answer was being passed on when velmod stopped: answering it
      // again could put it on the air twice and log it twice.
      const std::string why = "its answer was going out when velmod stopped; not answered again";
      actions_.OnEvent({QuestionEventKind::Answered, k.sender.text(), k.text, why, k.via, "kept question from " + who});
      continue;
    }
    // A wall clock that went back makes a question look younger, never
    // older than it is: age 0 then.
    const auto age = std::max<TimePoint::duration>(
        std::chrono::duration_cast<TimePoint::duration>(wall_now - k.heard), TimePoint::duration::zero());
    if (age >= MaxAnswerAge) {
      const std::string why = "not answered within " +
                              std::to_string(std::chrono::duration_cast<std::chrono::minutes>(MaxAnswerAge).count()) +
                              " min of being asked: velmod was stopped";
      actions_.OnEvent({QuestionEventKind::GivenUp, k.sender.text(), k.text, why, k.via, "kept question from " + who});
      continue;
    }
    const Question question = ParseQuestion(k.text);
    TakenQuestion taken{next_id_++, k.sender,
                        station_folder::HeardQuestion{k.sender.text(), k.text, base::Sanitized(question.key),
                                                      question.long_form, heard_at(k.heard)},
                        k.asked_of, k.via, k.channel, now - age};
    taken.heard_wall = k.heard;
    taken.number = k.number;
    taken.reply_ack = k.reply_ack;
    taken.channel = k.channel;
    if (taken.question.key.empty()) continue;  // nothing to look up: it was never kept
    memory_.Taken(k.sender, k.number, k.text, now);
    sender_limit_.Count(k.sender.text(), now);
    if (const auto kept_again = actions_.Keep(taken); !kept_again) actions_.Report(kept_again.error().message());
    actions_.Report("kept question from " + who + " taken again after velmod's restart");
    scheduler_.Add(std::move(taken), now);
  }
}

}  // namespace velmod
