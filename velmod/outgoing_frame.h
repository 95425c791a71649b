// A frame velmod sends in the station's name: what it is, to whom, and on
// which link. What it is decides its place on a shared radio channel: an
// acknowledgement goes at once, since it stops the asker's retries; every
// other frame waits its turn under the channel's budget (ChannelPacer).
#pragma once

#include <optional>
#include <string>

#include "aprs/packet.h"
#include "velmod/link_id.h"
#include "velmod/question_event.h"
#include "velmod/taken_question.h"

namespace velmod {

enum class FrameKind {
  Ack,     // an acknowledgement of a question
  Answer,  // a copy of an answer's part as velmo handed it over
  Resend,  // an answer's part sent again: not acknowledged yet
  Reply,   // velmod's own message to an asker (how to ask)
  Beacon,  // the station's status
};

struct OutgoingFrame {
  FrameKind kind = FrameKind::Ack;
  LinkId link;
  aprs::Packet packet;
  std::optional<aprs::CallSign> to;  // the asker (none for a beacon)
  // The message number: the frame's own, or for an ack the one it
  // acknowledges ("12", "12}" in the reply-ack form); "" for a beacon.
  std::string number;
  // Since when it is due: the oldest goes first.
  TimePoint since{};

  // A part of an answer, awaited until the asker acknowledges it.
  bool IsAnswerPart() const { return kind == FrameKind::Answer || kind == FrameKind::Resend; }
  // A message to an asker (an answer's part, a reply), not an ack or a beacon.
  bool IsMessage() const { return kind != FrameKind::Ack && kind != FrameKind::Beacon; }
};

// How the log names it: "an acknowledgement (ack12) to OZ1ABC", "a copy of
// the answer to OZ1ABC", "velmod's reply to OZ1ABC", "the beacon".
std::string FrameWhat(const OutgoingFrame& frame);
// It did not go out over its link, for `why`.
QuestionEvent NotSentEvent(const OutgoingFrame& frame, const std::string& why);

}  // namespace velmod
