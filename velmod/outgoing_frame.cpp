#include "velmod/outgoing_frame.h"

namespace velmod {

std::string FrameWhat(const OutgoingFrame& frame) {
  switch (frame.kind) {
    case FrameKind::Ack: {
      // ":OZ1ABC   :ack12": the text behind the addressee's field.
      const auto text = frame.packet.info.size() > 11 ? frame.packet.info.substr(11) : std::string();
      return "an acknowledgement (" + text + ") to " + frame.to;
    }
    case FrameKind::Answer:
    case FrameKind::Resend: return "a copy of the answer to " + frame.to;
    case FrameKind::Reply: return "velmod's reply to " + frame.to;
    case FrameKind::Beacon: return "the beacon";
  }
  return "a frame";
}

QuestionEvent NotSentEvent(const OutgoingFrame& frame, const std::string& why) {
  return NotSentEvent(frame.link, frame.to, FrameWhat(frame), why);
}

}  // namespace velmod
