// What happened, told once: the one record from which velmod's log line
// (LogLine), its status page and its counters are made. Most are about a
// question heard on the air; a Note is a line for the log alone.
#pragma once

#include <string>

#include "velmod/link_id.h"
#include "velmod/taken_question.h"

namespace velmod {

enum class QuestionEventKind {
  Taken,     // taken on and acknowledged; counted in its hour, not listed
  Repeat,    // a repeat, acknowledged again and not answered again
  NotTaken,  // not taken (queue full, sender limit, request not written): not acknowledged
  Answered,  // velmo answered it
  Failed,    // velmo ended without answering, and it will not be run again
  WillRetry, // the answer did not go out (engine down, velmo not started); it is run again later
  GivenUp,   // a question taken but never answered: out of attempts or time, the call sign changed, velmod stopped
  Stopped,   // velmo ran past its time limit and was stopped
  NotSent,   // an ack or a copy of an answer could not go out: its link was down
  HowToAsk,  // "?" or "help": answered by velmod with how to ask (no velmo run, not logged)
  Delivered,     // the asker acknowledged a part of an answer
  NotConfirmed,  // a part of an answer was sent again and again and never acknowledged
  Refused,       // the asker refused a part of an answer ("rejNN"): it is not sent again
  Blocked,       // a message from a sender the operator blocked: not acknowledged, not answered
  Note,          // a line for the log (subject), not shown on the page
};

// Why a question was not taken, as a kind a program can act on and the
// page counts; the event's detail says it in words.
enum class NotTakenReason {
  None,               // the event is no NotTaken
  CannotAnswer,       // velmod cannot answer now: the settings or the callbook (paused)
  LinkCannotSend,     // its link cannot carry the ack and the answer now
  SenderLimit,        // the sender asked too often in the window
  QueueFull,          // the queue holds VELMOD_QUEUE questions
  RequestNotWritable, // velmo's request file cannot be written
};
inline constexpr int NotTakenReasons = 6;
// "queue_full": the metrics' label and status.json's key.
const char* NotTakenReasonName(NotTakenReason reason);

struct QuestionEvent {
  QuestionEventKind kind;
  std::string sender;
  std::string heard;   // the question as heard (someone else's text: escape it when shown)
  std::string detail;  // the reply text, why it was not taken, or how velmo ended
  LinkId link{};       // the way the question came
  // How the log names what it is about ("question from OZ1ABC oz7xyz", "an
  // acknowledgement (ack12) to OZ1ABC"); empty for an event the log does
  // not show as such (answered or failed, which velmo's end shows).
  std::string subject;
  NotTakenReason reason = NotTakenReason::None;  // a NotTaken's
};

// A line for the log alone.
inline QuestionEvent Note(std::string line) {
  return {QuestionEventKind::Note, "", "", "", {}, std::move(line)};
}
// The event of `kind` for a taken question; logged as "question from WHO ..."
// unless unlogged.
inline QuestionEvent EventOf(QuestionEventKind kind, const TakenQuestion& taken, const std::string& detail,
                             bool logged = true) {
  return {kind, taken.sender.text(), taken.heard, detail, taken.link, logged ? "question from " + taken.who() : ""};
}
// `what` (to `to`) did not go out over `link`, for `why`.
inline QuestionEvent NotSentEvent(const LinkId& link, const std::string& to, const std::string& what,
                                  const std::string& why, const std::string& heard = "") {
  return {QuestionEventKind::NotSent, to, heard, "not sent over " + LinkName(link) + ": " + why, link, what};
}

// Where events go: the daemon makes the log's line, the page and the
// counters from each.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Record(const QuestionEvent& event) = 0;
};

// The log's line for the event: its subject, what happened and why; empty
// when it has no subject.
std::string LogLine(const QuestionEvent& event);

// How the status page names each kind.
const char* QuestionEventName(QuestionEventKind kind);

}  // namespace velmod
