/*
 * Builds a frame's not-sent event; without its kind copied in, LogLine would call every frame an
 * acknowledgement.
 */
#include "velmod/core/outgoing_frame.h"

namespace velmod {

QuestionEvent NotSentEvent(const OutgoingFrame& frame, const std::string& why) {
  QuestionEvent event = NotSentEvent(frame.link, frame.to, Subject::Frame, why);
  event.frame = frame.kind;
  event.number = frame.number;
  return event;
}

}  // namespace velmod
