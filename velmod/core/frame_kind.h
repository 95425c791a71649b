// What a frame velmod sends is: it decides its place on a shared radio
// channel (an acknowledgement goes at once), and how the log names it.
#pragma once

namespace velmod {

enum class FrameKind {
  Ack,     // an acknowledgement of a question
  Answer,  // a copy of an answer's part: its first or its second
  Resend,  // an answer's part sent again: not acknowledged yet
  Reply,   // velmod's own message to an asker (how to ask)
  Beacon,  // the station's status
};

}  // namespace velmod
