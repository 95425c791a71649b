/*
 * Keeps the second copies sorted by due time in held_, so the next one due is at the front. Hold
 * files a copy, Settled removes what the asker has answered, and TakeDue empties the front.
 */
#include "velmod/air/answer_copies.h"

#include <algorithm>

namespace velmod {

AnswerCopies::TimePoint AnswerCopies::Hold(const AnswerCopy& copy, TimePoint now) {
  const TimePoint due = now + RepeatDelay(copy.link);
  held_.emplace(due, copy);
  return due;
}

void AnswerCopies::Settled(const aprs::CallSign& sender, const std::string& number) {
  // The map is sorted by time, not by message, so this walks all of it; no match changes nothing.
  std::erase_if(held_, [&](const auto& held) { return held.second.to == sender && held.second.number == number; });
}

std::vector<AnswerCopy> AnswerCopies::TakeDue(TimePoint now) {
  std::vector<AnswerCopy> due;
  // A copy due exactly at now goes too.
  while (!held_.empty() && held_.begin()->first <= now) {
    due.push_back(std::move(held_.begin()->second));
    held_.erase(held_.begin());
  }
  return due;
}

std::optional<AnswerCopies::TimePoint> AnswerCopies::NextDue() const {
  if (held_.empty()) return std::nullopt;
  return held_.begin()->first;
}

std::size_t AnswerCopies::HeldOnRadioBy(TimePoint by) const {
  return static_cast<std::size_t>(std::count_if(held_.begin(), held_.end(), [&](const auto& held) {
    return held.first <= by && held.second.link.network() == Network::Radio;
  }));
}

}  // namespace velmod
