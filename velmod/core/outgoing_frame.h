// A frame velmod sends in the station's name: what it is, to whom, and on
// which link. What it is decides its place on a shared radio channel: an
// acknowledgement goes at once, since it stops the asker's retries; every
// other frame waits its turn under the channel's budget (ChannelPacer).
#pragma once

#include <optional>
#include <string>

#include "aprs/packet.h"
#include "velmod/core/frame_kind.h"
#include "velmod/core/link_id.h"
#include "velmod/core/question_event.h"
#include "velmod/core/taken_question.h"

namespace velmod {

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

// It did not go out over its link, for `why`.
QuestionEvent NotSentEvent(const OutgoingFrame& frame, const std::string& why);

}  // namespace velmod
