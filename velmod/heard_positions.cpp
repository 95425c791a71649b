/*
 * Keeps the latest position per station in a list ordered by arrival, with a hash index from call
 * text to list node, so updating, looking up and dropping the oldest need no scan. Heard keeps the
 * two in step, and reading a saved text goes through it too, so the bound holds there as well. The
 * free functions hold no state: they turn an entry, the present time and the station's own
 * position into the words of a reply.
 */
#include "velmod/heard_positions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "aprs/locator.h"

namespace velmod {

void HeardPositions::Heard(const HeardPosition& heard) {
  if (capacity_ == 0) return;
  // A station heard again loses its old node and moves to the front. Order follows the calls made
  // here, not the times carried by the entries.
  if (const auto at = index_.find(heard.station.text()); at != index_.end()) {
    order_.erase(at->second);
    index_.erase(at);
  }
  order_.push_front(heard);
  index_.emplace(heard.station.text(), order_.begin());
  if (index_.size() > capacity_) {
    // The index goes first, since its key is read from the node that pop_back destroys.
    index_.erase(order_.back().station.text());
    order_.pop_back();
  }
}

std::optional<HeardPosition> HeardPositions::Last(const aprs::CallSign& call) const {
  const std::string& text = call.text();
  if (text.find('-') != std::string::npos) {
    const auto at = index_.find(text);
    if (at == index_.end()) return std::nullopt;
    return *at->second;
  }
  // The call alone and each of its 15 SSIDs: the most recent of them.
  std::optional<HeardPosition> latest;
  for (int ssid = 0; ssid <= 15; ++ssid) {
    const auto at = index_.find(ssid == 0 ? text : text + "-" + std::to_string(ssid));
    // On equal times the lower SSID stays, as only a strictly later one replaces it.
    if (at != index_.end() && (!latest || at->second->heard > latest->heard)) latest = *at->second;
  }
  return latest;
}

std::string HeardPositions::Text() const {
  std::string text;
  // Each degree in the shortest form that reads back as the same number:
  // a position on a locator's edge stays on its side after a restart.
  const auto degrees = [](double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
  };
  // Oldest first, because Load pushes each line to the front: the last line read ends up newest
  // again.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(it->heard.time_since_epoch()).count();
    text += it->station.text() + " " + degrees(it->position.latitude) + " " + degrees(it->position.longitude) + " " +
            std::to_string(it->position.ambiguity) + " " + std::to_string(seconds) + " " + LinkText(it->link) + "\n";
  }
  return text;
}

std::size_t HeardPositions::Load(std::string_view text) {
  std::size_t skipped = 0;
  while (!text.empty()) {
    // A last line without a newline is still read: npos is cut down to the text's size.
    const auto end = std::min(text.find('\n'), text.size());
    const std::string line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    char call[16], link[16];
    double lat = 0, lon = 0;
    int ambiguity = 0;
    long long seconds = 0;
    const auto station = std::sscanf(line.c_str(), "%15s %lf %lf %d %lld %15s", call, &lat, &lon, &ambiguity,
                                     &seconds, link) == 6
                             ? aprs::CallSign::Parse(call)
                             : std::nullopt;
    const auto way = ParseLinkText(link);
    if (!station || !way || std::fabs(lat) > 90 || std::fabs(lon) > 180 || ambiguity < 0 || ambiguity > 4) {
      ++skipped;
      continue;
    }
    // Added to what is already held; a later line for the same station replaces the earlier one.
    Heard({*station, {lat, lon, ambiguity}, WallTime{} + std::chrono::seconds(seconds), *way});
  }
  return skipped;
}

std::vector<HeardPosition> HeardPositions::Newest(std::size_t n) const {
  std::vector<HeardPosition> newest;
  for (auto it = order_.begin(); it != order_.end() && newest.size() < n; ++it) newest.push_back(*it);
  return newest;
}

namespace {

// "14 min ago", "3 h ago", "2 days ago"; "just now" within a minute.
std::string AgeText(std::chrono::seconds age) {
  const auto minutes = age.count() / 60;
  if (minutes < 1) return "just now";
  // Units change only at two of the next, so no "1 h" or "1 days" appears: 119 minutes stay
  // minutes, 120 become "2 h ago".
  if (minutes < 120) return std::to_string(minutes) + " min ago";
  if (minutes < 48 * 60) return std::to_string(minutes / 60) + " h ago";
  return std::to_string(minutes / (24 * 60)) + " days ago";
}

std::string ForText(std::chrono::seconds age) {
  const auto hours = age.count() / 3600;
  if (hours < 48) return std::to_string(hours) + " h";
  return std::to_string(hours / 24) + " days";
}

}  // namespace

std::string DistanceText(const aprs::Position& from, const aprs::Position& to, bool miles) {
  const double km = aprs::DistanceKm(from, to);
  // No closer than the sender's own precision: a place given in tens of
  // minutes is a distance in tens, one in degrees a distance in hundreds.
  static constexpr long kStep[] = {1, 1, 1, 10, 100};
  const long step = kStep[std::clamp(to.ambiguity, 0, 4)];
  // With ambiguity 3 the step is 10, so 23 km gives 2.3, rounded to 2, shown as 20 km.
  const long rounded = std::lround((miles ? km / 1.609344 : km) / static_cast<double>(step)) * step;
  std::string text = std::to_string(rounded) + (miles ? " mi" : " km");
  // A distance rounded to 0 gets no direction: 40 km at step 100 reads "0 km".
  if (rounded > 0) text += " " + aprs::CompassPoint(aprs::BearingDegrees(from, to));
  return text;
}

std::string PositionAnswer(const std::string& asked, const std::optional<HeardPosition>& last,
                           const std::optional<aprs::Position>& station_position, const std::string& station_call,
                           WallTime now, std::chrono::seconds max_age, bool miles) {
  if (!last) return asked + " not heard";
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - last->heard);
  // An age of exactly max_age still gets the position.
  if (age > max_age) return asked + " not heard for " + ForText(age);
  // Names the station found, so a question without SSID shows which one was heard.
  std::string answer = last->station.text() + " " + aprs::LocatorOf(last->position);
  if (station_position) answer += " " + DistanceText(*station_position, last->position, miles) + " of " + station_call;
  // An entry timed ahead of now, as after the clock was set back, counts as age zero.
  answer += ", " + AgeText(std::max(age, std::chrono::seconds(0)));
  return answer;
}

}  // namespace velmod
