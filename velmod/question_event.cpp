/*
 * Turns question events into text: a fixed name for a reason or a kind, and for a whole event one
 * log line put together from its subject and detail. The functions keep no state and do not call
 * each other, so a kind's name and its wording in the log are changed separately.
 */
#include "velmod/question_event.h"

namespace velmod {

// With no default in the switch, a compiler can warn when a new reason has no case here.
const char* NotTakenReasonName(NotTakenReason reason) {
  switch (reason) {
    case NotTakenReason::None: return "none";
    case NotTakenReason::CannotAnswer: return "cannot_answer";
    case NotTakenReason::LinkCannotSend: return "link_cannot_send";
    case NotTakenReason::SenderLimit: return "sender_limit";
    case NotTakenReason::QueueFull: return "queue_full";
    case NotTakenReason::RequestNotWritable: return "request_not_writable";
  }
  // Reached only by a value that matches no case; it reads the same as None.
  return "none";
}

const char* QuestionEventName(QuestionEventKind kind) {
  switch (kind) {
    case QuestionEventKind::Taken: return "taken and acknowledged";
    case QuestionEventKind::WillRetry: return "not answered yet, will retry";
    case QuestionEventKind::GivenUp: return "given up, not answered";
    case QuestionEventKind::Answered: return "answered";
    case QuestionEventKind::Repeat: return "repeat acknowledged again";
    case QuestionEventKind::NotTaken: return "not taken";
    case QuestionEventKind::Stopped: return "velmo stopped after the time limit";
    case QuestionEventKind::NotSent: return "message not sent";
    case QuestionEventKind::Failed: return "velmo failed";
    case QuestionEventKind::HowToAsk: return "answered with how to ask";
    case QuestionEventKind::Delivered: return "answer delivered";
    case QuestionEventKind::NotConfirmed: return "answer not confirmed";
    case QuestionEventKind::Refused: return "answer refused";
    case QuestionEventKind::Blocked: return "blocked sender";
    case QuestionEventKind::Note: return "note";
  }
  // A value that matches no case gets an empty name, not a null pointer.
  return "";
}

std::string LogLine(const QuestionEvent& event) {
  // Without a subject there is no line, whatever the kind or detail.
  if (event.subject.empty()) return "";
  switch (event.kind) {
    case QuestionEventKind::NotTaken: return event.subject + " not taken (not acknowledged): " + event.detail;
    case QuestionEventKind::GivenUp: return event.subject + " given up: " + event.detail;
    case QuestionEventKind::WillRetry: return event.subject + " not answered yet: " + event.detail;
    case QuestionEventKind::HowToAsk: return event.subject + ": answered with how to ask";
    case QuestionEventKind::Delivered: return event.subject + " delivered: " + event.detail;
    case QuestionEventKind::NotConfirmed: return event.subject + " not confirmed: " + event.detail;
    case QuestionEventKind::Refused: return event.subject + " refused: " + event.detail;
    // The subject is the whole line for these two; detail is not used.
    case QuestionEventKind::Taken:
    case QuestionEventKind::Note: return event.subject;
    case QuestionEventKind::NotSent:
    case QuestionEventKind::Stopped: return event.subject + " " + event.detail;
    // Answered, Repeat, Failed and Blocked land here, as would a kind added without its own case:
    // subject "A" and detail "b" give "A: b".
    default: return event.subject + ": " + event.detail;
  }
}

}  // namespace velmod
