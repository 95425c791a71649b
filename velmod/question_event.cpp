#include "velmod/question_event.h"

namespace velmod {

const char* QuestionEventName(QuestionEventKind kind) {
  switch (kind) {
    case QuestionEventKind::Taken: return "taken";
    case QuestionEventKind::Answered: return "answered";
    case QuestionEventKind::Repeat: return "repeat acknowledged again";
    case QuestionEventKind::NotTaken: return "not taken";
    case QuestionEventKind::Stopped: return "velmo stopped after the time limit";
    case QuestionEventKind::Failed: return "velmo failed";
  }
  return "";
}

}  // namespace velmod
