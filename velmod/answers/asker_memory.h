// What velmod remembers of each station it hears, for its answers to it:
// the client the station's packets last said it uses (a family of the
// ClientTable) and when velmod's latest message to it first went out (a
// program answers that at once, a person does not). Bounded: past `most`
// stations the one heard of least lately is forgotten, at a constant cost
// per packet.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmod {

inline constexpr std::size_t MaxRememberedStations = 20000;

class AskerMemory {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit AskerMemory(std::size_t most = MaxRememberedStations) : most_(most) {}

  // A packet of `call` said it came from a client of `family`.
  void HeardClient(const std::string& call, std::size_t family);
  std::optional<std::size_t> ClientOf(const std::string& call) const;
  // velmod's message `number` to `call` went out at now; a copy of one
  // that went out before does not count again.
  void MessageSent(const std::string& call, const std::string& number, TimePoint now);
  // When velmod's latest message to `call` first went out.
  std::optional<TimePoint> LatestMessageTo(const std::string& call) const;
  std::size_t size() const { return stations_.size(); }

 private:
  struct Station {
    std::optional<std::size_t> family;
    std::string number;  // velmod's latest message to it
    std::optional<TimePoint> sent;
    std::list<std::string>::iterator in_order;
  };
  // The station's entry, made if new and moved to the front of the order.
  Station& Touch(const std::string& call);

  std::size_t most_;
  std::unordered_map<std::string, Station> stations_;
  std::list<std::string> order_;  // the station heard of most lately first
};

}  // namespace velmod
