#include "velmod/air/outbox.h"

#include <algorithm>
#include <optional>

namespace velmod_runtime {

base::Status Outbox::SendNow(const velmod::OutgoingFrame& frame) {
  if (auto sent = links_.Send(frame); !sent) return sent;
  listener_.OnFrameSent(frame);
  return base::Ok();
}

base::Status Outbox::Send(velmod::OutgoingFrame frame) {
  if (frame.kind == velmod::FrameKind::Ack) return SendNow(frame);
  if (const auto why = links_.WhyCannotSend(frame.link); !why.empty()) return base::Error::Unavailable(why);
  const bool radio = frame.link.network() == velmod::Network::Radio;
  const velmod::ChannelBudget budget = radio ? budget_ : velmod::ChannelBudget{0, std::chrono::milliseconds(0)};
  // A resend of a message that waits already is the same frame: it goes once.
  for (const auto& dropped : pacers_.try_emplace(frame.link, budget).first->second.Add(std::move(frame))) {
    ++dropped_;
    listener_.OnFrameDropped(dropped, "the channel's queue is full (" +
                                          std::to_string(velmod::ChannelPacer::MaxWaiting) + " frames wait): dropped");
  }
  return base::Ok();
}

void Outbox::Let(const velmod::OutgoingFrame& frame) {
  if (auto sent = links_.Send(frame); !sent) {
    listener_.OnFrameNotSent(frame, sent.error().message());
  } else {
    listener_.OnFrameSent(frame);
  }
}

void Outbox::Release() {
  const auto now = env_.Now();
  std::optional<env::SteadyTime> next;
  for (auto& [link, pacer] : pacers_) {
    // Frames wait for a link that is down; it says when it is back.
    if (!links_.WhyCannotSend(link).empty()) continue;
    while (auto frame = pacer.Take(now)) Let(*frame);
    if (const auto at = pacer.NextAt(now); at && (!next || *at < *next)) next = at;
  }
  // The loop wakes then, and its turn ends in Release.
  if (next) {
    wake_.Start(std::max(*next - now, env::Duration::zero()), [] {});
  } else {
    wake_.Stop();
  }
}

void Outbox::Drop(const std::function<bool(const velmod::OutgoingFrame&)>& drop) {
  for (auto& [link, pacer] : pacers_) pacer.Drop(drop);
}

std::size_t Outbox::waiting() const {
  std::size_t waiting = 0;
  for (const auto& [link, pacer] : pacers_) waiting += pacer.waiting();
  return waiting;
}

}  // namespace velmod_runtime
