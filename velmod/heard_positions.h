// The last position of every station velmod hears on any link, for the
// question "where is it now?" (CALL p): bounded by a count, the station
// heard least recently dropped first, each with when and on which link.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "aprs/call_sign.h"
#include "aprs/position.h"
#include "velmod/link_id.h"
#include "velmod/taken_question.h"

namespace velmod {

inline constexpr std::size_t DefaultHeardPositions = 100000;

struct HeardPosition {
  aprs::CallSign station;  // with the SSID it sent
  aprs::Position position;
  WallTime heard{};
  LinkId link;
};

class HeardPositions {
 public:
  explicit HeardPositions(std::size_t capacity = DefaultHeardPositions) : capacity_(capacity) {}

  void Heard(const HeardPosition& heard);
  // The station's last position: asked with an SSID, that SSID's; asked
  // without, the most recent of the call and all its SSIDs.
  std::optional<HeardPosition> Last(const aprs::CallSign& call) const;
  // The most recently heard, newest first, at most n.
  std::vector<HeardPosition> Newest(std::size_t n) const;
  std::size_t size() const { return index_.size(); }
  // As kept in rcommand/velmod-positions.txt, one station a line, the
  // least recently heard first: "CALL LAT LON AMBIGUITY HEARD LINK"
  // (HEARD in seconds since 1970, UTC).
  std::string Text() const;
  // The stations of such a text, heard in its order; a line that is none
  // is skipped and counted in the result.
  std::size_t Load(std::string_view text);

 private:
  std::size_t capacity_;
  std::list<HeardPosition> order_;  // newest first
  std::unordered_map<std::string, std::list<HeardPosition>::iterator> index_;  // by call with SSID
};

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
