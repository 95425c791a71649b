#include "velmod/positions/position_answer.h"

#include <algorithm>
#include <cmath>

#include "aprs/locator.h"

namespace velmod {
namespace {

// "14 min ago", "3 h ago", "2 days ago"; "just now" within a minute.
std::string AgeText(std::chrono::seconds age) {
  const auto minutes = age.count() / 60;
  if (minutes < 1) return "just now";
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
  const long rounded = std::lround((miles ? km / 1.609344 : km) / static_cast<double>(step)) * step;
  std::string text = std::to_string(rounded) + (miles ? " mi" : " km");
  if (rounded > 0) text += " " + aprs::CompassPoint(aprs::BearingDegrees(from, to));
  return text;
}

std::string PositionAnswer(const std::string& asked, const std::optional<HeardPosition>& last,
                           const std::optional<aprs::Position>& station_position, const std::string& station_call,
                           WallTime now, std::chrono::seconds max_age, bool miles) {
  if (!last) return asked + " not heard";
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - last->heard);
  if (age > max_age) return asked + " not heard for " + ForText(age);
  std::string answer = last->station.text() + " " + aprs::LocatorOf(last->position);
  if (station_position) answer += " " + DistanceText(*station_position, last->position, miles) + " of " + station_call;
  answer += ", " + AgeText(std::max(age, std::chrono::seconds(0)));
  return answer;
}

}  // namespace velmod
