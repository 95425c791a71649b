/*
 * Keeps each asker's next number in next_ and the order of use in recent_, each map entry holding
 * the iterator of its list node. Set alone changes the two, together, so they name the same
 * askers.
 */
#include "velmod/answers/answer_numbers.h"

#include "velmod/core/kept_text.h"

namespace velmod {

void AnswerNumbers::Set(const std::string& asker, int next) {
  if (const auto found = next_.find(asker); found != next_.end()) {
    recent_.erase(found->second.second);
    next_.erase(found);
  }
  recent_.push_front(asker);
  next_[asker] = {next, recent_.begin()};
  if (next_.size() > MaxNumberedAskers) {
    // The map entry goes first, as its key is read from the list's last node. The asker just set
    // is at the front and stays.
    next_.erase(recent_.back());
    recent_.pop_back();
  }
}

int AnswerNumbers::Take(const aprs::CallSign& asker, int count) {
  const auto found = next_.find(asker.text());
  const int first = found == next_.end() ? 1 : found->second.first;
  // Wraps from 99 to 1: a block of 4 from 97 takes 97, 98, 99 and 1, and (96 + 4) % 99 + 1 leaves
  // 2 as next.
  Set(asker.text(), (first - 1 + count) % AnswerNumberMax + 1);
  return first;
}

std::string AnswerNumbers::Text() const {
  std::string text = "# velmod: the next message number of the answers to each asker\n";
  // Least recent first, so that loading keeps the order.
  for (auto asker = recent_.rbegin(); asker != recent_.rend(); ++asker) {
    KeptRecord(text, *asker).Number(next_.at(*asker).first);
  }
  return text;
}

std::vector<std::string> AnswerNumbers::Load(std::string_view text) {
  std::vector<std::string> damaged;
  KeptLines lines(text);
  while (const auto line = lines.Next()) {
    KeptFields fields(*line);
    const auto asker = fields.Call("asker");
    const auto next = asker ? fields.Number("next number", 1, AnswerNumberMax) : asker.error();
    if (next && fields.AtEnd()) {
      Set(asker->text(), static_cast<int>(*next));
    } else {
      damaged.push_back(lines.Damaged(next ? "more than an asker and a number" : next.error().message()));
    }
  }
  if (const auto cut = lines.CutLine()) damaged.push_back(*cut);
  return damaged;
}

}  // namespace velmod
