// What happened, told once: the one record from which velmod's log line
// (LogLine), its status page and its counters are made. Most are about a
// question heard on the air; a Note is a line for the log alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "aprs/call_sign.h"

#include "station_folder/answer_form.h"
#include "velmod/core/frame_kind.h"
#include "velmod/core/link_id.h"
#include "velmod/core/taken_question.h"

namespace velmod {

enum class QuestionEventKind {
  Taken,     // taken on and acknowledged; counted in its hour, not listed
  Repeat,    // a repeat, acknowledged again and not answered again
  NotTaken,  // not taken (queue full, answer not writable: not acknowledged; sender limit: acknowledged)
  Answered,  // its answer went out, and the request log holds its line
  Failed,    // its lookup failed (the callbook could not be read), and it is not tried again
  WillRetry, // the answer did not go out (its link down); it is tried again later
  GivenUp,   // a question taken but never answered: out of attempts or time, the call sign changed, velmod stopped
  NotSent,   // an ack or a copy of an answer could not go out: its link was down
  HowToAsk,  // "?" or "help": answered by velmod with how to ask (no lookup, not logged)
  Delivered,     // the asker acknowledged a part of an answer
  NotConfirmed,  // a part of an answer was sent again and again and never acknowledged
  Refused,       // the asker refused a part of an answer ("rejNN"): it is not sent again
  Blocked,       // a message from a sender the operator blocked: not acknowledged, not answered
  PositionAnswered,  // "CALL p": answered by velmod with where CALL was heard (its detail)
  PrivacyAnswered,   // "privacy": answered by velmod, the list kept or why not (its detail)
  NearCall,      // a message for a call near the station's (the key), which is not the station's: not answered
  Note,          // a line for the log (its detail), not shown on the page
};

// Why a question was not taken, as a kind a program can act on and the
// page counts; the event's detail says it in words.
enum class NotTakenReason {
  None,               // the event is no NotTaken
  CannotAnswer,       // velmod cannot answer now: the settings or the callbook (paused)
  LinkCannotSend,     // its link cannot carry the ack and the answer now
  SenderLimit,        // the sender asked too often in the window
  QueueFull,          // the queue holds VELMOD_QUEUE questions
  AnswerNotWritable,  // the answer could not be kept before it goes (a full disk)
  ChannelShare,       // no lookup, and its link's share for such is spent
};
inline constexpr int NotTakenReasons = 7;
// "queue_full": the metrics' label and status.json's key.
const char* NotTakenReasonName(NotTakenReason reason);
// A reason's name (or a key ending in it) as a kept history may spell it:
// the earlier name of a reason read as the reason's name now.
std::string NotTakenReasonAsNamedNow(std::string_view kept);

// What an event is about, as the log names it (LogLine, from this and the
// event's fields); None for an event the log does not show as such.
enum class Subject {
  None,
  Line,           // a line for the log alone: the detail
  Heard,          // a question taken: "question heard from SENDER on LINK: KEY[ (long form)]"
  Question,       // one taken: "question from SENDER KEY"
  QuestionOn,     // one not taken for its link: "question from SENDER on LINK"
  QuestionFor,    // one not taken: "question from SENDER[ for KEY]"
  KeptQuestion,   // one read back at a start: "kept question from SENDER "HEARD" (heard on LINK)"
  Duplicate,      // "duplicate from SENDER {NUMBER} on LINK"
  Blocked,        // "message from SENDER on LINK"
  HowToAsk,       // ""HEARD" from SENDER on LINK"
  NoQuestion,     // ""HEARD" (no question) from SENDER on LINK"
  AnswerPart,     // "the answer {NUMBER} to SENDER"
  Frame,          // a frame velmod sends, by its kind: "an acknowledgement (ackNUMBER) to SENDER",
                  // "a copy of the answer to SENDER", "velmod's reply to SENDER", "the beacon"
  HowToAskReply,  // "how to ask, for "HEARD" from SENDER,"
  PrivacyReply,   // "the answer to a privacy request from SENDER,"
  PositionReply,  // "where KEY was heard, for SENDER,"
  LimitReply,     // "the sender limit, for "HEARD" from SENDER,"
  AskedOfVelmod,  // a question velmod answers itself: ""HEARD" from SENDER on LINK"
  NearCall,       // "message for KEY from SENDER on LINK"
};

struct QuestionEvent {
  QuestionEventKind kind;
  std::optional<aprs::CallSign> sender;  // who asked, or is answered; none for a note
  std::string heard;   // the question as heard (someone else's text: escape it when shown)
  std::string detail;  // the reply text, why it was not taken or not answered; a Line's line
  LinkId link{};       // the way the question came
  Subject subject = Subject::None;
  NotTakenReason reason = NotTakenReason::None;  // a NotTaken's
  std::string key{};   // what was asked (the call looked up, or the station a position is asked of)
  std::string number{};  // the message number the event is about
  station_folder::AnswerForm form = station_folder::AnswerForm::Short;
  FrameKind frame = FrameKind::Ack;  // a Frame's
  std::string air{};  // an answer's form on the air (ChosenForm::Text), when velmod chose one

  // The sender as the page shows it; empty for none.
  std::string sender_text() const { return sender ? sender->text() : ""; }
};

// A line for the log alone.
inline QuestionEvent Note(std::string line) {
  return {QuestionEventKind::Note, std::nullopt, "", std::move(line), {}, Subject::Line};
}
// The event of `kind` for a taken question; logged as "question from WHO ..."
// unless unlogged.
inline QuestionEvent EventOf(QuestionEventKind kind, const TakenQuestion& taken, const std::string& detail,
                             bool logged = true) {
  QuestionEvent event{kind, taken.sender, taken.heard, detail, taken.link, logged ? Subject::Question : Subject::None};
  event.key = taken.key;
  event.air = taken.air_form;
  return event;
}
// What `subject` names (to `to`) did not go out over `link`, for `why`.
inline QuestionEvent NotSentEvent(const LinkId& link, const std::optional<aprs::CallSign>& to, Subject subject,
                                  const std::string& why) {
  return {QuestionEventKind::NotSent, to, "", "not sent over " + LinkName(link) + ": " + why, link, subject};
}

// Where events go: the daemon makes the log's line, the page and the
// counters from each.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Record(const QuestionEvent& event) = 0;
};

// The log's line for the event: its subject, what happened and why; empty
// when it has none. Every line about a question is made here.
std::string LogLine(const QuestionEvent& event);

// How the status page names each kind.
const char* QuestionEventName(QuestionEventKind kind);

}  // namespace velmod
