/*
 * Keeps a map of stations by call beside a list of the same calls, the one touched most lately in
 * front. HeardClient and MessageSent both write through Touch, which moves the call to the front
 * and makes room for a new one at the back. The lookups leave the order alone, so asking about a
 * station does not keep it remembered.
 */
#include "velmod/answers/asker_memory.h"

namespace velmod {

AskerMemory::Station& AskerMemory::Touch(const std::string& call) {
  if (const auto known = stations_.find(call); known != stations_.end()) {
    order_.splice(order_.begin(), order_, known->second.in_order);
    return known->second;
  }
  if (stations_.size() >= most_ && !order_.empty()) {
    stations_.erase(order_.back());
    order_.pop_back();
  }
  order_.push_front(call);
  Station& station = stations_[call];
  station.in_order = order_.begin();
  return station;
}

void AskerMemory::HeardClient(const std::string& call, std::size_t family) {
  // At most_ 0 Touch would still add an entry, since it drops one only when the list holds any.
  if (most_ > 0) Touch(call).family = family;
}

std::optional<std::size_t> AskerMemory::ClientOf(const std::string& call) const {
  const auto known = stations_.find(call);
  return known == stations_.end() ? std::nullopt : known->second.family;
}

void AskerMemory::MessageSent(const std::string& call, const std::string& number, TimePoint now) {
  if (most_ == 0) return;
  Station& station = Touch(call);
  if (station.sent && station.number == number) return;
  station.number = number;
  station.sent = now;
}

std::optional<AskerMemory::TimePoint> AskerMemory::LatestMessageTo(const std::string& call) const {
  const auto known = stations_.find(call);
  return known == stations_.end() ? std::nullopt : known->second.sent;
}

}  // namespace velmod
