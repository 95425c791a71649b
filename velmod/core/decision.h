// What velmod's decisions (velmod::Listener, velmod::AnswerScheduler,
// velmod::AnswerOut) return: the things to be done, in the order they are
// to be done. The daemon carries them out in one place; a decision never
// calls it. What a decision needs to know of the world it reads from a
// DecisionView.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "velmod/core/link_id.h"
#include "velmod/core/outgoing_frame.h"
#include "velmod/core/question_event.h"
#include "velmod/core/taken_question.h"

namespace velmod {

// Keep the question where a restart finds it. It comes before the
// question's acknowledgement, which goes out only once what was kept is
// written.
struct KeepQuestion {
  TakenQuestion taken;
};
// Answered, failed or given up: no longer kept.
struct SettleQuestion {
  QuestionId id;
};
// The station's acknowledgement of message `ack_id` of `to` over `link`,
// sent after the turn, once what the turn kept is written.
struct SendAck {
  LinkId link;
  aprs::CallSign to;
  std::string ack_id;  // "12", or "12}" for one in the reply-ack form
};
// velmod's own message `text` (how to ask) to `to` over `link`, numbered
// from the asker's own sequence as every message to it is, after the
// turn's acks and under the channel's budget, in parts as long as the
// asker's client shows. `what` names it in the log should it not go: a
// reply to `heard`, or about station `key`. reply_ack: the question's
// number when it came in the reply-ack form, carried back by every part.
struct SendReply {
  LinkId link;
  aprs::CallSign to;
  std::string text;
  Subject what = Subject::HowToAskReply;
  std::string heard{}, key{}, reply_ack{};
};
// A question taken: the scheduler gives it its turn.
struct ScheduleQuestion {
  TakenQuestion taken;
};
// The question's turn came: look it up off the loop. What it finds comes
// back as an input, and its answer is made from it there.
struct LookUp {
  TakenQuestion taken;
};
// The asker acknowledged message `number` of the station: an answer's part.
struct AnswerAcknowledged {
  aprs::CallSign sender;
  std::string number;
};
// `sender` asked that its own call be answered with its town only
// ("privacy"); `named`: the call the request named, empty for none. The
// daemon keeps it in the privacy list, unless the list says less already
// or the call named is another station's, and tells the sender in one
// message over `link`.
struct RestrictPrivacy {
  LinkId link;
  aprs::CallSign sender;
  std::string named;
  std::string reply_ack{};  // as SendReply's
  std::string heard{};      // the request as heard, for the log and the page
};
// `to` asked where `station` was heard last ("CALL p"): velmod answers it
// itself from the positions it heard, in one message over `link`,
// numbered and paced as its other replies.
struct AnswerPosition {
  LinkId link;
  aprs::CallSign to;
  std::string station;
  std::string reply_ack{};  // as SendReply's
  std::string heard{};      // the question as heard, for the log and the page
};
// The asker refused message `number` ("rejNN"): it is not sent again.
struct AnswerRejected {
  aprs::CallSign sender;
  std::string number;
};


// What the answer half returns (velmod::AnswerOut).
// A copy of an answer's part (its first, its second, a resend) to the outbox. One its link
// cannot take after all is handed back (AnswerOut::NotSent).
struct SendFrame {
  OutgoingFrame frame;
};
// The outbox's waiting copies of message `number` to `to` are not needed:
// the asker has it, or refused it.
struct DropWaiting {
  aprs::CallSign to;
  std::string number;
};
// The kept question is being answered: its first copy is on its way, and
// no velmod after this one answers it again. Written at once.
struct MarkAnswering {
  QuestionId id;
};
// The answers awaited, written whole for a restart
// (rcommand/velmod-answers.txt).
struct KeepAnswers {
  std::string text;
};
// When the answer half is due next (a second copy, a resend, a log line
// tried again); none: nothing waits. The daemon sets its timer from the
// half as it stands when it carries this out.
struct WakeAnswers {
  std::optional<TimePoint> at;
};
// The answer to `taken` is out of its link's way: each part's first copy
// went to the link, or the link handed it back. The scheduler looks up the
// next question for that link.
struct AnswerWent {
  TakenQuestion taken;
};
// The request log's line of `asker`'s answer `reply`, now that its first
// copies went out: one line for each answer on the air. The answer half
// notes that it is being written (AnswerOut::LogLineBegins) before it is
// appended; unless_log_grew_from: such a note of a velmod before this one,
// the log's length then (the line is written only when the log is still
// that long, so that it went in once).
struct LogAnswer {
  std::string key;  // the answer's, in the answer half
  std::string asker, reply;
  std::optional<std::uint64_t> unless_log_grew_from{};
  // A line the velmo of a build before this one owed ("owed" in the kept
  // answers): that velmo may have written it, so it is written only when
  // the log's last line is not this answer.
  bool unless_logged_last = false;
};

using Action = std::variant<KeepQuestion, SettleQuestion, SendAck, SendReply, ScheduleQuestion, LookUp,
                            AnswerAcknowledged, AnswerRejected, RestrictPrivacy, AnswerPosition, SendFrame,
                            DropWaiting, MarkAnswering, KeepAnswers, WakeAnswers, AnswerWent, LogAnswer,
                            QuestionEvent>;
using Actions = std::vector<Action>;

// What the decisions may ask of the world around them, read only.
class DecisionView {
 public:
  virtual ~DecisionView() = default;
  // Why `link` cannot carry acks and answers now; empty when it can.
  virtual std::string WhyLinkCannotSend(const LinkId& link) const = 0;
  // Whether `link` is one of velmod's links at all (a part whose link is
  // gone is given up).
  virtual bool HasLink(const LinkId& link) const = 0;
  // The questions taken and not answered yet: waiting, or being answered.
  virtual std::size_t QuestionsHeld() const = 0;
  // Whether no question may be answered now: a line owed from a build
  // that ran velmo is settled only by the log's last line, so nothing may
  // be logged before it.
  virtual bool AnswersHeldBack() const { return false; }
  // Whether the answer to a question could be kept now (tried aside): a
  // question whose answer could not be kept before it goes is not taken.
  virtual base::Status CheckAnswerWritable() const = 0;
  // Whether parts of answers sent from `call` still await their acks: the
  // station's call before the settings changed it, whose askers still
  // acknowledge to it.
  virtual bool AwaitsAcksTo(const aprs::CallSign& call) const = 0;
  // When velmod's latest message to `call` first went out (none: no message
  // remembered): a message that answers it faster than a person could
  // read and type is a program's.
  virtual std::optional<TimePoint> LatestMessageTo(const aprs::CallSign& call) const {
    (void)call;
    return std::nullopt;
  }
};

}  // namespace velmod
