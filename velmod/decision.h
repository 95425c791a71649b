// What velmod's decisions (velmod::Listener, velmod::AnswerScheduler)
// return: the things to be done, in the order they are to be done. The
// daemon carries them out in one place; a decision never calls it. What a
// decision needs to know of the world it reads from a DecisionView.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "velmod/link_id.h"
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
// turn's acks and under the channel's budget.
struct SendReply {
  LinkId link;
  aprs::CallSign to;
  std::string text;
  std::string what;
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
};
// `to` asked where `station` was heard last ("CALL p"): velmod answers it
// itself from the positions it heard, in one message over `link`,
// numbered and paced as its other replies.
struct AnswerPosition {
  LinkId link;
  aprs::CallSign to;
  std::string station;
};
// The asker refused message `number` ("rejNN"): it is not sent again.
struct AnswerRejected {
  aprs::CallSign sender;
  std::string number;
};

using Action = std::variant<KeepQuestion, SettleQuestion, SendAck, SendReply, ScheduleQuestion, StartVelmo,
                            AnswerAcknowledged, AnswerRejected, RestrictPrivacy, AnswerPosition, QuestionEvent>;
using Actions = std::vector<Action>;

// What the decisions may ask of the world around them, read only.
class DecisionView {
 public:
  virtual ~DecisionView() = default;
  // Why `link` cannot carry acks and answers now; empty when it can.
  virtual std::string WhyLinkCannotSend(const LinkId& link) const = 0;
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
};

}  // namespace velmod
