#include "velmod/questions/listener.h"

#include <optional>
#include <algorithm>
#include <utility>

#include "aprs/packet.h"
#include "base/sanitized.h"
#include "velmod/questions/listener_text.h"
#include "velmod/questions/question.h"
#include "velmod/core/time_text.h"

namespace velmod {
namespace {

// Third-party packets nest when one gateway passes on another's; deeper
// than this is no question anyone meant to ask.
constexpr int kMaxThirdPartyDepth = 3;

// The number of velmod's own message that a message in the reply-ack form
// "{MM}AA" answers (AA); nullopt for any other message.
std::optional<std::string> RepliedTo(const aprs::AprsMessage& message) {
  const auto brace = message.ack_id.find('}');
  if (brace == std::string::npos || brace + 1 >= message.ack_id.size()) return std::nullopt;
  return message.ack_id.substr(brace + 1);
}

// A message number as it came on the air, for the log: "{12}", and the
// reply-ack forms as they stand ("{12}", "{12}AB").
std::string NumberAsHeard(const std::string& ack_id) {
  return "{" + ack_id + (ack_id.find('}') == std::string::npos ? "}" : "");
}

// Whether a question's text asks velmo to look a call up; the rest ("?",
// privacy, "CALL p", a text that is no question, an empty one) velmod
// answers itself.
bool AsksLookup(const std::string& heard) {
  const Question question = ParseQuestion(heard);
  return !question.key.empty() && CanBeQuestion(heard) && !AsksHowToAsk(heard) && !PrivacyRequestOf(heard) &&
         question.form != station_folder::AnswerForm::Position;
}

}  // namespace

Listener::Listener(const station_folder::StationIdentity& station, const DecisionView& view, ListenerLimits limits)
    : station_(station),
      view_(view),
      limits_(limits),
      sender_limit_(limits.sender_limit, limits.sender_window),
      limit_told_(limits.sender_window) {}

Actions Listener::OnPacket(const aprs::Packet& packet, const LinkId& link, TimePoint now, WallTime heard_wall) {
  if (shut_down_) return {};
  link_ = link;
  heard_wall_ = heard_wall;
  no_lookup_ = false;
  OnMessage(packet.source, packet.info, now, 0);
  return std::exchange(out_, {});
}

void Listener::OnMessage(std::string_view source, std::string_view info, TimePoint now, int depth) {
  if (const auto inner = aprs::PacketOfThirdParty(info)) {
    if (depth < kMaxThirdPartyDepth) OnMessage(inner->source, inner->info, now, depth + 1);
    return;
  }
  const auto message = aprs::ParseAprsMessage(info);
  if (!message) return;
  const auto addressee = aprs::CallSign::Parse(message->addressee);
  const auto sender = aprs::CallSign::Parse(source);
  // Our own frames, however they came back, are never questions. Our own
  // ack heard on a link (an IGate passed it to the radio) means that link
  // carried it.
  if (sender && *sender == station_.call_sign) {
    if (addressee && message->acknowledged) memory_.AckCarried(link_, *addressee, *message->acknowledged, now);
    return;
  }
  if (!addressee) return;
  if (*addressee != station_.call_sign) {
    // An ack to the call the station had before its settings changed: the
    // parts sent from it are still awaited.
    if (sender && message->is_ack_or_reject && view_.AwaitsAcksTo(*addressee)) OnAckOrReject(*sender, *message);
    if (sender && !message->is_ack_or_reject) OnNearCall(*sender, *addressee, *message, now);
    return;
  }
  if (!sender) {
    // An answer goes to the asker's call exactly; one that is no call
    // (too long, or other characters) cannot be answered, so it is not
    // acknowledged either.
    return Do(Note("message from \"" + base::Sanitized(source) + "\" on " + LinkName(link_) +
                   " not taken: the sender is no call sign that can be answered (1 to 9 letters, digits or \"-\")"));
  }
  if (message->is_ack_or_reject) return OnAckOrReject(*sender, *message);
  if (blocked_.Matches(*sender)) return OnBlocked(*sender, *message, now);
  // A message in the reply-ack form "{MM}AA" acknowledges our AA as well.
  if (const auto ours = RepliedTo(*message)) {
    Do(AnswerAcknowledged{*sender, *ours});
  }
  const std::string heard = HeardText(message->text);
  if (message->number && memory_.Numbered(*sender, *message->number, heard, now)) {
    return OnRepeat(*sender, *message, now);
  }
  if (!message->number && memory_.Unnumbered(*sender, heard, now)) {
    return Do(Note("copy of \"" + heard + "\" from " + sender->text() + " on " + LinkName(link_) + " within " +
                   DurationText(std::chrono::duration_cast<std::chrono::seconds>(CopyWindowTime)) +
                   ": not answered again"));
  }
  Take(*sender, *message, now);
}

void Listener::OnNearCall(const aprs::CallSign& sender, const aprs::CallSign& addressee,
                          const aprs::AprsMessage& message, TimePoint now) {
  const std::string& call = addressee.text();
  const std::string base = call.substr(0, call.find('-'));
  if (std::find(near_calls_.begin(), near_calls_.end(), base) == near_calls_.end()) return;
  // Counted always, said once a call an hour: an asker who sent to the
  // wrong call retries, and a busy neighbour's traffic must not flood the log.
  const bool say = near_call_said_.First(call, now);
  QuestionEvent event{QuestionEventKind::NearCall, sender, HeardText(message.text),
                      "the station answers as " + station_.call_sign.text() + " (said once a call an hour)", link_,
                      say ? Subject::NearCall : Subject::None};
  event.key = call;
  Do(std::move(event));
}

void Listener::OnAckOrReject(const aprs::CallSign& sender, const aprs::AprsMessage& message) {
  // "ackNN": the sender has an answer; a copy still held back need not go.
  // "rejNN": the sender will not take it; it is not sent again.
  if (message.acknowledged) Do(AnswerAcknowledged{sender, *message.acknowledged});
  if (message.rejected) Do(AnswerRejected{sender, *message.rejected});
}

void Listener::OnBlocked(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now) {
  // Neither acknowledged nor answered, nor remembered: counted, and said
  // once a sender an hour so that a flood does not flood the log.
  const bool say = blocked_said_.First(sender.text(), now);
  Do(QuestionEvent{QuestionEventKind::Blocked, sender, HeardText(message.text),
                   "a blocked sender (rcommand/blocked.txt): not acknowledged, not answered; said once an hour",
                   link_, say ? Subject::Blocked : Subject::None});
}

void Listener::OnRepeat(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now) {
  // The sender's retry, or the same question on another link: answered
  // once, where it was heard first. A copy on a link that carried the ack
  // in the last 30 s (a digipeated copy; the radio's question gated to
  // APRS-IS whose ack an IGate passed back) gets no second ack.
  const bool acked_lately = memory_.AckedLately(link_, sender, message.ack_id, now);
  // The ack of a repeat of what is no lookup counts in the link's share.
  no_lookup_ = !AsksLookup(HeardText(message.text));
  if (!acked_lately && view_.WhyLinkCannotSend(link_).empty() && (!no_lookup_ || ShareAllows(1, now))) {
    Acknowledge(sender, message, now);
  }
  QuestionEvent repeat{QuestionEventKind::Repeat, sender, HeardText(message.text),
                       std::string("not answered again") +
                           (acked_lately ? " (acknowledged there within " + std::to_string(AckRepeatTime.count()) +
                                               " s)"
                                         : ""),
                       link_, Subject::Duplicate};
  repeat.number = *message.number;
  Do(std::move(repeat));
}

void Listener::Acknowledge(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now) {
  Spend(now);
  Do(SendAck{link_, sender, message.ack_id});
  memory_.AckCarried(link_, sender, message.ack_id, now);
  Do(Note("acknowledged " + sender.text() + " " + NumberAsHeard(message.ack_id) + " on " + LinkName(link_)));
}

void Listener::Count(const aprs::CallSign& sender, const std::optional<std::string>& number,
                     const std::string& heard, TimePoint now) {
  memory_.Taken(sender, number, heard, now);
  sender_limit_.Count(sender.text(), now);
}

WindowBudget& Listener::ShareOf(const LinkId& link) {
  const std::size_t most =
      link.network() == Network::Radio ? limits_.no_lookup_frames_radio : limits_.no_lookup_frames_network;
  return no_lookup_shares_.try_emplace(link, most, std::chrono::minutes(1)).first->second;
}

void Listener::Take(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now) {
  // What is looked up and logged is windows-1252, whichever way the question came.
  const std::string heard = HeardText(message.text);
  std::string key;  // once the question is read
  const auto refuse = [&](Subject subject, NotTakenReason reason, const std::string& why) {
    QuestionEvent event{QuestionEventKind::NotTaken, sender, heard, why, link_, subject, reason};
    event.key = key;
    Do(std::move(event));
  };
  // Not acknowledged while it cannot be answered: the sender's retry comes
  // once velmod can answer (or over another link).
  const Subject on_link = Subject::QuestionOn;
  if (!paused_because_.empty()) return refuse(on_link, NotTakenReason::CannotAnswer, paused_because_);
  if (const auto why = view_.WhyLinkCannotSend(link_); !why.empty()) {
    return refuse(on_link, NotTakenReason::LinkCannotSend, why);
  }
  const Question question = ParseQuestion(heard);
  key = base::Sanitized(question.key);
  // A question that is not taken is neither acknowledged nor remembered: the
  // sender's own retry brings it again. Every question the sender asks
  // counts, an empty one too: each would put an ack on the air.
  const Subject subject = Subject::QuestionFor;
  if (!sender_limit_.Allows(sender.text(), now)) return OverLimit(sender, message, key, now);
  no_lookup_ = !AsksLookup(heard);
  if (no_lookup_) {
    // Answered by velmod at once, without velmo: its ack and its reply
    // count in the link's share, which a flood of new senders cannot pass.
    const std::size_t frames = (message.number ? 1 : 0) + (key.empty() && !AsksHowToAsk(heard) ? 0 : 1);
    if (!ShareAllows(frames, now)) {
      return refuse(subject, NotTakenReason::ChannelShare,
                    "the share of " + LinkName(link_) + " for what is no lookup is spent (" +
                        std::to_string(ShareOf(link_).most()) + " frames a minute)");
    }
  }
  if (AsksHowToAsk(heard)) {
    // "?" or "help" that answers velmod's own message at once is another
    // program's answer, not a question: told how to ask once in 30
    // minutes, as any text that is no question. The reply-ack form alone
    // says nothing: clients send every message in it after one exchange.
    if (AnswersAtOnce(sender, now)) return OnNoQuestion(sender, message, now);
    if (!how_to_ask_told_.Allows(sender.text(), now)) {
      Count(sender, message.number, heard, now);
      if (message.number) Acknowledge(sender, message, now);
      return Do(Note("\"" + heard + "\" from " + sender.text() + " on " + LinkName(link_) + ": told how to ask " +
                     std::to_string(HowToAskAnswersPerWindow) + " times within " + DurationText(UsageReplyWindow) +
                     " already; acknowledged only"));
    }
    how_to_ask_told_.Count(sender.text(), now);
    return AnswerHowToAsk(sender, message, now);
  }
  if (const auto named = PrivacyRequestOf(heard)) {
    // Answered by velmod itself, in one message, as "?" is.
    Count(sender, message.number, heard, now);
    if (message.number) Acknowledge(sender, message, now);
    Spend(now);  // its reply
    return Do(RestrictPrivacy{link_, sender, base::Sanitized(*named), ReplyAckOf(message), heard});
  }
  if (question.form == station_folder::AnswerForm::Position && CanBeQuestion(heard)) {
    // Answered by velmod itself from what it heard, in one message.
    Count(sender, message.number, heard, now);
    if (message.number) Acknowledge(sender, message, now);
    Spend(now);  // its reply
    return Do(AnswerPosition{link_, sender, key, ReplyAckOf(message), heard});
  }
  if (!key.empty() && !CanBeQuestion(heard)) return OnNoQuestion(sender, message, now);
  if (key.empty()) {
    // Nothing to look up, and nothing a retry would change: acknowledged so
    // that the sender stops.
    Count(sender, message.number, heard, now);
    if (message.number) Acknowledge(sender, message, now);
    return Do(Note("empty question from " + sender.text() + ": nothing to look up"));
  }
  if (!QueueHasRoom()) return refuse(subject, NotTakenReason::QueueFull, "queue full");
  TakenQuestion taken{next_id_++, sender, heard, key, question.form, station_.call_sign, link_, heard_wall_, now};
  taken.number = message.number;
  taken.reply_ack = message.number && message.ack_id.find('}') != std::string::npos;
  if (const auto writable = view_.CheckAnswerWritable(); !writable) {
    Do(Note(writable.error().message()));
    return refuse(subject, NotTakenReason::AnswerNotWritable, "its answer could not be kept");
  }
  // Kept before it is acknowledged (the ack goes out once what is kept is
  // written): what velmod acknowledges it answers, also after a restart.
  Do(KeepQuestion{taken});
  Count(sender, message.number, heard, now);
  if (message.number) Acknowledge(sender, message, now);
  QuestionEvent heard_event{QuestionEventKind::Taken, sender, heard, "", link_, Subject::Heard};
  heard_event.key = key;
  heard_event.form = question.form;
  Do(std::move(heard_event));
  Do(ScheduleQuestion{std::move(taken)});
}

}  // namespace velmod
