// The questions waiting for velmo, served round-robin by sender: each sender
// with questions waiting gets one answered in turn, so one sender's burst
// does not keep the others waiting.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmod {

template <typename Item>
class FairQueue {
 public:
  void Push(const std::string& sender, Item item) {
    auto& waiting = by_sender_[sender];
    if (waiting.empty()) turns_.push_back(sender);
    waiting.push_back(std::move(item));
    ++size_;
  }

  // The next item: the oldest of the sender whose turn it is.
  std::optional<Item> Pop() {
    if (turns_.empty()) return std::nullopt;
    const std::string sender = std::move(turns_.front());
    turns_.pop_front();
    auto it = by_sender_.find(sender);
    Item item = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) {
      by_sender_.erase(it);
    } else {
      turns_.push_back(sender);
    }
    --size_;
    return item;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::deque<std::string> turns_;  // senders with items waiting, in turn order
  std::unordered_map<std::string, std::deque<Item>> by_sender_;
  std::size_t size_ = 0;
};

}  // namespace velmod
