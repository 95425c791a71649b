// Where an APRS packet says its sender is: the position reports stations
// send as they move or sit, in every form the air carries them:
//   - uncompressed ("!", "=", and "/", "@" after a timestamp):
//     "4903.50N/07201.75W-", digits blanked by spaces for less precision
//     (position ambiguity);
//   - compressed (the same report types): 4 + 4 base-91 characters;
//   - Mic-E ("`" and "'"; 0x1c and 0x1d of old): the latitude in the
//     destination address, the longitude in the information field, the
//     form most handhelds and mobiles send;
// each also inside a third-party header ("}"). Objects and items name
// another place than their sender's, and are no position of it.
#pragma once

#include <optional>
#include <string_view>

#include "aprs/packet.h"

namespace aprs {

struct Position {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  // How many of the latitude's last digits the sender left out (0 to 4:
  // hundredths, then minutes): the sender's own precision, never to be
  // given more precisely than it sent.
  int ambiguity = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// The position the packet reports of its sender; nullopt when it reports
// none, or one this cannot read (never a guess).
std::optional<Position> PositionOf(const Packet& packet);
// Whether the packet is of a kind that reports its sender's position (its
// type character says so), read or not: one that is and gives none is
// broken, and counted as such.
bool ClaimsPosition(const Packet& packet);

}  // namespace aprs
