// APRS packets as text, the way APRS-IS carries them (the "TNC2" form):
// "SOURCE>DESTINATION[,PATH...]:INFORMATION", one packet a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/packet.h"

namespace aprs {

// nullopt when line is no packet: no ">" before the first ":", an empty or
// over-long (more than 9 characters) source or destination, a path element
// with a space, or a control character before the information.
std::optional<Packet> ParseTnc2(std::string_view line);

// "SOURCE>DESTINATION,PATH...:INFO", the line for a packet.
std::string FormatTnc2(const Packet& packet);

// The APRS-IS passcode of a call sign: the public hash of its base call
// (without SSID, upper case) that servers check a login against.
int AprsIsPasscode(std::string_view call_sign);

}  // namespace aprs
