#include "velmod/answer_copies.h"

#include <algorithm>

#include "aprs/aprs_message.h"
#include "base/cp1252.h"

namespace velmod {

bool AnswerCopies::Offer(const AnswerCopy& copy, TimePoint now) {
  if (copy.via == Via::Radio) return true;
  // Forget what is too old to matter, so the memory stays small.
  std::erase_if(last_sent_, [&](const auto& sent) { return now - sent.second >= AprsIsRepeatDelay; });
  const auto twin = last_sent_.find(copy.info);
  const bool held_twin = std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.copy.info == copy.info; });
  if (twin == last_sent_.end() && !held_twin) return true;
  if (held_twin) return false;  // one held copy is enough: the servers would drop the next one too
  held_.push_back({copy, twin->second + AprsIsRepeatDelay});
  return false;
}

void AnswerCopies::Sent(const AnswerCopy& copy, TimePoint now) {
  if (copy.via == Via::AprsIs) last_sent_[copy.info] = now;
}

void AnswerCopies::Acknowledged(const std::string& sender, const std::string& number) {
  std::erase_if(held_, [&](const Held& h) {
    const auto message = aprs::ParseAprsMessage(h.copy.info);
    return message && message->number == number &&
           base::UpperCp1252(message->addressee) == base::UpperCp1252(sender);
  });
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
