// Every frame velmod sends in the station's name goes out here, one way
// for all: an acknowledgement at once (it stops the asker's retries), and
// on a radio link every other frame (an answer's copy, a resend, a reply,
// the beacon) in its turn under the channel's budget, one velmod::
// ChannelPacer for each radio port. APRS-IS has no shared channel: there
// no budget holds a frame back, and AnswerCopies keeps its own rule (no
// repeat within 30 s).
//
// No frame but an ack goes out in the turn that queued it: Release, after
// the turn, once what the turn kept is written (an answer's part is kept
// as awaited before its first copy goes), lets out what the budgets allow;
// a timer wakes the loop when the next is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/result.h"
#include "env/env.h"
#include "velmod/air/channel_pacer.h"
#include "velmod/core/outgoing_frame.h"
#include "velmod/links/link_set.h"

namespace velmod_runtime {

// Told what became of each frame.
class OutboxListener {
 public:
  virtual ~OutboxListener() = default;
  // The frame went to its link at now.
  virtual void OnFrameSent(const velmod::OutgoingFrame& frame) = 0;
  // The frame was let out, and its link refused it.
  virtual void OnFrameNotSent(const velmod::OutgoingFrame& frame, const std::string& why) = 0;
  // The frame was dropped from a radio channel's full queue.
  virtual void OnFrameDropped(const velmod::OutgoingFrame& frame, const std::string& why) = 0;
};

class Outbox {
 public:
  Outbox(env::Env& env, const LinkSet& links, velmod::ChannelBudget budget, OutboxListener& listener)
      : env_(env), links_(links), budget_(budget), listener_(listener), wake_(env) {}

  // An ack out now; any other frame queued until the turn ends (on a
  // radio port, until its budget lets it go). An error when its link
  // cannot take it now.
  base::Status Send(velmod::OutgoingFrame frame);
  // What the budgets let go now, out on links that can send; the loop
  // woken when the next is due. After every turn, and when a link is back.
  void Release();
  // The waiting frames `drop` no longer wants, removed without a word.
  void Drop(const std::function<bool(const velmod::OutgoingFrame&)>& drop);
  // Frames waiting for their turn, on every radio port; frames dropped
  // from a full queue since velmod started.
  std::size_t waiting() const;
  std::uint64_t dropped() const { return dropped_; }

 private:
  base::Status SendNow(const velmod::OutgoingFrame& frame);
  // The frame out on its link, and the listener told how it went.
  void Let(const velmod::OutgoingFrame& frame);

  env::Env& env_;
  const LinkSet& links_;
  velmod::ChannelBudget budget_;
  OutboxListener& listener_;
  // One per radio port; APRS-IS's, with no budget, lets all go at the turn's end.
  std::map<velmod::LinkId, velmod::ChannelPacer> pacers_;
  env::Timer wake_;
  std::uint64_t dropped_ = 0;
};

}  // namespace velmod_runtime
