// A position as an operator says it on the air: its Maidenhead locator
// ("JO57XK"), and from one position to another the distance and the
// compass point ("23 km NE").
#pragma once

#include <string>

#include "aprs/position.h"

namespace aprs {

// The locator of `characters` (4 or 6) characters, in capitals as APRS
// messages carry it ("JO57XK"); 4 when the position's ambiguity leaves the
// sender's place less precise than a subsquare: a locator never says more
// than the sender sent.
std::string LocatorOf(const Position& position, int characters = 6);
// The position at the middle of a 4- or 6-character locator, in either
// case ("JO57", "jo57xk"); nullopt when the text is none.
std::optional<Position> PositionOfLocator(std::string_view locator);

// Along the earth's surface (a sphere of 6371 km), in kilometres.
double DistanceKm(const Position& from, const Position& to);
// The initial bearing from `from` to `to`, 0 to 360 degrees from north.
double BearingDegrees(const Position& from, const Position& to);
// The bearing as one of the eight points: "N", "NE", "E" ... "NW".
std::string CompassPoint(double bearing_degrees);

}  // namespace aprs
