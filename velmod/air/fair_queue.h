// The questions waiting to be answered, served round-robin by sender: each sender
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
    return PopFirst([](const Item&) { return true; });
  }
  // The next item `may` lets go: the oldest of the first sender in turn
  // whose oldest it lets go; the senders passed over keep their turn.
  template <typename May>
  std::optional<Item> PopFirst(May&& may) {
    for (auto turn = turns_.begin(); turn != turns_.end(); ++turn) {
      auto it = by_sender_.find(*turn);
      if (!may(it->second.front())) continue;
      const std::string sender = std::move(*turn);
      turns_.erase(turn);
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
    return std::nullopt;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::deque<std::string> turns_;  // senders with items waiting, in turn order
  std::unordered_map<std::string, std::deque<Item>> by_sender_;
  std::size_t size_ = 0;
};

}  // namespace velmod
