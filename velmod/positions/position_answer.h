// The answer to "CALL p" from where the station was heard last, as an
// operator would say it on the air.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "aprs/position.h"
#include "velmod/positions/heard_positions.h"

namespace velmod {

// "23 km NE" from `from` to `to` ("0 km" where they meet); miles: "14 mi NE".
// Rounded to tens or hundreds where `to` was sent in tens of minutes or
// whole degrees (its ambiguity), never closer than the sender said.
std::string DistanceText(const aprs::Position& from, const aprs::Position& to, bool miles);

// The answer to "CALL p" from `last` (nullopt: never heard), as one APRS
// message of at most 67 characters: "OZ1ABC-7 JO57XK 23 km NE of OZ9QTH,
// 14 min ago"; without the station's own position no distance; "OZ1ABC not
// heard" when never heard (or hidden), "OZ1ABC not heard for 3 days" when
// heard longer ago than max_age. miles: distances in miles.
std::string PositionAnswer(const std::string& asked, const std::optional<HeardPosition>& last,
                           const std::optional<aprs::Position>& station_position, const std::string& station_call,
                           WallTime now, std::chrono::seconds max_age, bool miles);

}  // namespace velmod
