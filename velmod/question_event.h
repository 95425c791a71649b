// What happened to a question heard on the air: the one record of it, which
// the status page shows and from which the log's line is made (LogLine).
#pragma once

#include <string>

#include "velmod/via.h"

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
};

struct QuestionEvent {
  QuestionEventKind kind;
  std::string sender;
  std::string heard;   // the question as heard (someone else's text: escape it when shown)
  std::string detail;  // the reply text, why it was not taken, or how velmo ended
  Via via = Via::Radio;  // the way the question came
  // How the log names what it is about ("question from OZ1ABC oz7xyz", "an
  // acknowledgement (ack12) to OZ1ABC"); empty for an event the log does
  // not show as such (taken; answered or failed, which velmo's end shows).
  std::string subject;
};

// The log's line for the event: its subject, what happened and why; empty
// when it has no subject.
std::string LogLine(const QuestionEvent& event);

// How the status page names each kind.
const char* QuestionEventName(QuestionEventKind kind);

}  // namespace velmod
