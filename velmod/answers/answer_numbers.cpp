#include "velmod/answers/answer_numbers.h"

#include <sstream>

namespace velmod {

void AnswerNumbers::Set(const std::string& asker, int next) {
  if (const auto found = next_.find(asker); found != next_.end()) {
    recent_.erase(found->second.second);
    next_.erase(found);
  }
  recent_.push_front(asker);
  next_[asker] = {next, recent_.begin()};
  if (next_.size() > MaxNumberedAskers) {
    next_.erase(recent_.back());
    recent_.pop_back();
  }
}

int AnswerNumbers::Take(const aprs::CallSign& asker, int count) {
  const auto found = next_.find(asker.text());
  const int first = found == next_.end() ? 1 : found->second.first;
  Set(asker.text(), (first - 1 + count) % AnswerNumberMax + 1);
  return first;
}

std::string AnswerNumbers::Text() const {
  std::string text = "# velmod: the next message number of the answers to each asker\n";
  // Least recent first, so that loading keeps the order.
  for (auto asker = recent_.rbegin(); asker != recent_.rend(); ++asker) {
    text += *asker + " " + std::to_string(next_.at(*asker).first) + "\n";
  }
  return text;
}

void AnswerNumbers::Load(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string call;
    int next = 0;
    if (!(fields >> call >> next) || next < 1 || next > AnswerNumberMax) continue;
    if (const auto asker = aprs::CallSign::Parse(call)) Set(asker->text(), next);
  }
}

}  // namespace velmod
