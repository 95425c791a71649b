/*
 * Converts between positions in degrees and Maidenhead locators, and computes distance and bearing
 * on a sphere. LocatorOf and PositionOfLocator both shift latitude by 90 and longitude by 180, so
 * the grid counts up from zero at the south pole and the 180th meridian. BearingDegrees yields the
 * angle that CompassPoint turns into a name. Nothing here keeps state between calls.
 */
#include "aprs/locator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/cp1252.h"

namespace aprs {
namespace {

constexpr double kEarthRadiusKm = 6371.0;
double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

std::string LocatorOf(const Position& position, int characters) {
  // A subsquare is 2.5' of latitude: a sender who gave the minutes (at
  // most 2 digits left out) says that much; one who gave tens of minutes
  // or whole degrees (3 or 4 left out) says no more than a square.
  if (position.ambiguity >= 3) characters = std::min(characters, 4);
  // The upper bounds stay just under 360 and 180 because the exact edge would index one field too
  // far: longitude 180 would give 360 / 20 = 18, the letter "S", where the last field is "R".
  const double lon = std::clamp(position.longitude + 180, 0.0, 359.999999);
  const double lat = std::clamp(position.latitude + 90, 0.0, 179.999999);
  std::string locator;
  locator += static_cast<char>('A' + static_cast<int>(lon / 20));
  locator += static_cast<char>('A' + static_cast<int>(lat / 10));
  if (characters >= 4) {
    // For 57.4 north, 11.9 east the shifted values are 147.4 and 191.9: fields 14 and 9 give "JO",
    // squares 5 and 7 give "57", subsquares 22 and 9 give "WJ".
    locator += static_cast<char>('0' + static_cast<int>(std::fmod(lon, 20) / 2));
    locator += static_cast<char>('0' + static_cast<int>(std::fmod(lat, 10)));
  }
  if (characters >= 6) {
    locator += static_cast<char>('A' + static_cast<int>(std::fmod(lon, 2) * 12));
    locator += static_cast<char>('A' + static_cast<int>(std::fmod(lat, 1) * 24));
  }
  return locator;
}

std::optional<Position> PositionOfLocator(std::string_view text) {
  if (text.size() != 4 && text.size() != 6) return std::nullopt;
  const std::string locator = base::UpperCp1252(text);
  const char f0 = locator[0], f1 = locator[1];
  if (f0 < 'A' || f0 > 'R' || f1 < 'A' || f1 > 'R') return std::nullopt;
  if (locator[2] < '0' || locator[2] > '9' || locator[3] < '0' || locator[3] > '9') return std::nullopt;
  double lon = (f0 - 'A') * 20 + (locator[2] - '0') * 2;
  double lat = (f1 - 'A') * 10 + (locator[3] - '0');
  if (locator.size() == 6) {
    const char s0 = locator[4], s1 = locator[5];
    if (s0 < 'A' || s0 > 'X' || s1 < 'A' || s1 > 'X') return std::nullopt;
    lon += (s0 - 'A') / 12.0 + 1 / 24.0;
    lat += (s1 - 'A') / 24.0 + 1 / 48.0;
  } else {
    // Half a square, to reach its middle: "JO57" becomes 57.5 north, 11 east. The result carries
    // ambiguity 0, so LocatorOf would give it back as "JO57MM" unless asked for 4 characters.
    lon += 1;
    lat += 0.5;
  }
  return Position{lat - 90, lon - 180, 0};
}

double DistanceKm(const Position& from, const Position& to) {
  const double lat1 = Radians(from.latitude), lat2 = Radians(to.latitude);
  const double dlat = lat2 - lat1, dlon = Radians(to.longitude - from.longitude);
  // The haversine formula. The squared sine makes a longitude difference of 358 degrees count as
  // 2, so paths across the 180th meridian need no special case.
  const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dlon / 2) * std::sin(dlon / 2);
  // Rounding can push the root slightly above 1, where asin returns NaN; min prevents that.
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

double BearingDegrees(const Position& from, const Position& to) {
  const double lat1 = Radians(from.latitude), lat2 = Radians(to.latitude);
  const double dlon = Radians(to.longitude - from.longitude);
  const double y = std::sin(dlon) * std::cos(lat2);
  const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dlon);
  const double degrees = std::atan2(y, x) * 180 / std::numbers::pi;
  // atan2 gives -180 to 180 degrees; this turns west, -90, into 270.
  return std::fmod(degrees + 360, 360);
}

std::string CompassPoint(double bearing_degrees) {
  static const char* const kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  // Adding 22.5 centres each 45-degree sector on its point: 350 becomes 12.5, index 0, "N", while
  // 22.5 becomes 45, index 1, "NE". Expects a bearing from 0 up, as BearingDegrees returns it.
  const int index = static_cast<int>(std::floor(std::fmod(bearing_degrees + 22.5, 360) / 45)) % 8;
  return kPoints[index];
}

}  // namespace aprs
