/*
 * Sorts each copy of an answer into one that goes now, one that waits and one that is not needed,
 * by whether the same packet info went out lately or is held. Offer only decides: a copy that went
 * out must be reported through Sent, or its twin would go at once too. Sent also notes the asker
 * and number, without which Acknowledged ignores the ack.
 */
#include "velmod/answer_copies.h"

#include <algorithm>


namespace velmod {

namespace {

// "ADDRESSEE\nNUMBER": what an ack names.
std::string AckKey(const std::string& addressee, const std::string& number) { return addressee + '\n' + number; }
std::string AckKeyOf(const AnswerCopy& copy) { return AckKey(copy.to.text(), copy.number); }

}  // namespace

AnswerCopies::Decision AnswerCopies::Offer(const AnswerCopy& copy, TimePoint now) {
  if (copy.link.network() == Network::Radio) return Decision::SendNow;
  const auto twin = last_sent_.RememberedAt(copy.packet.info, now);
  const bool held_twin = std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.copy.packet.info == copy.packet.info; });
  if (!twin && !held_twin) return Decision::SendNow;
  if (acked_.Contains(AckKeyOf(copy), now)) return Decision::Acknowledged;
  if (held_twin) return Decision::Held;  // one held copy is enough: the servers would drop the next one too
  // twin is set here: without one, either no copy is held and SendNow was returned, or one is and
  // Held was. A twin sent at 0 s and a copy offered at 5 s give a due time of 31 s.
  held_.push_back({copy, *twin + AprsIsRepeatDelay});
  return Decision::Held;
}

void AnswerCopies::Sent(const AnswerCopy& copy, TimePoint now) {
  if (copy.link.network() != Network::AprsIs) return;
  last_sent_.Remember(copy.packet.info, now);
  answered_.Remember(AckKeyOf(copy), now);
}

void AnswerCopies::Acknowledged(const aprs::CallSign& sender, const std::string& number, TimePoint now) {
  const std::string key = AckKey(sender.text(), number);
  if (!answered_.Contains(key, now)) return;  // no answer of ours: nothing to drop
  acked_.Remember(key, now);
  if (!held_.empty()) std::erase_if(held_, [&](const Held& h) { return AckKeyOf(h.copy) == key; });
}

std::vector<AnswerCopy> AnswerCopies::TakeDue(TimePoint now) {
  std::vector<AnswerCopy> due;
  while (!held_.empty() && held_.front().due <= now) {
    due.push_back(std::move(held_.front().copy));
    held_.pop_front();
  }
  return due;
}

std::optional<AnswerCopies::TimePoint> AnswerCopies::NextDue() const {
  if (held_.empty()) return std::nullopt;
  return held_.front().due;
}

}  // namespace velmod
