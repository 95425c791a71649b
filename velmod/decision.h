// What velmod's decisions (velmod::Listener, velmod::AnswerScheduler,
// velmod::AnswerOut) return: the things to be done, in the order they are
// to be done. The daemon carries them out in one place; a decision never
// calls it. What a decision needs to know of the world it reads from a
// DecisionView.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "velmod/link_id.h"
#include "velmod/outgoing_frame.h"
#include "velmod/question_event.h"
#include "velmod/taken_question.h"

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
// Write the question's request file and start velmo for it; the scheduler
// is told whether it started (AnswerScheduler::Started).
struct StartVelmo {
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
// A copy of an answer's part, or its resend, to the outbox. One its link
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
// no velmod after this one answers it again.
struct MarkAnswering {
  QuestionId id;
};
// The answers awaited, written whole for a restart
// (rcommand/velmod-answers.txt).
struct KeepAnswers {
  std::string text;
};
// When the answer half is due next (a held twin, a resend); none: nothing waits.
struct WakeAnswers {
  std::optional<TimePoint> at;
};
// When the request log's owed line is due, by the wall clock.
struct WakeForOwedLine {
  WallTime by;
};
// The request log's line of `asker`'s answer `reply`, which its velmo may
// not have written (one line per answer: none when the log's last line is
// it already); `what` names it in the log, which says it was written
// unless `quiet` (its cause said so already).
struct LogAnswer {
  std::string asker, reply, what;
  bool quiet = false;
};

using Action = std::variant<KeepQuestion, SettleQuestion, SendAck, SendReply, ScheduleQuestion, StartVelmo,
                            AnswerAcknowledged, AnswerRejected, RestrictPrivacy, AnswerPosition, SendFrame,
                            DropWaiting, MarkAnswering, KeepAnswers, WakeAnswers, WakeForOwedLine, LogAnswer,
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
  // Whether a velmo runs now.
  virtual bool VelmoRunning() const = 0;
  // The questions taken and not answered yet: waiting, or running.
  virtual std::size_t QuestionsHeld() const = 0;
  // Whether the question's request file can be written now (tried aside):
  // a question that could not be answered is not taken.
  virtual base::Status CheckRequestWritable(const TakenQuestion& taken) const = 0;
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
