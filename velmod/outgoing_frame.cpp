/*
 * Turns a frame's kind, number and addressee into log wording, and passes that wording on in the
 * event for a frame not sent.
 */
#include "velmod/outgoing_frame.h"

namespace velmod {
namespace {

std::string To(const OutgoingFrame& frame) { return frame.to ? frame.to->text() : ""; }

}  // namespace

std::string FrameWhat(const OutgoingFrame& frame) {
  switch (frame.kind) {
    case FrameKind::Ack: return "an acknowledgement (ack" + frame.number + ") to " + To(frame);
    case FrameKind::Answer:
    case FrameKind::Resend: return "a copy of the answer to " + To(frame);
    case FrameKind::Reply: return "velmod's reply to " + To(frame);
    case FrameKind::Beacon: return "the beacon";
  }
  // Reached only when kind holds no listed enumerator; without a default case, compilers can warn
  // about a kind left out.
  return "a frame";
}

QuestionEvent NotSentEvent(const OutgoingFrame& frame, const std::string& why) {
  // Not recursion: four arguments select another overload.
  return NotSentEvent(frame.link, To(frame), FrameWhat(frame), why);
}

}  // namespace velmod
