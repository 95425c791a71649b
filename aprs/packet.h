// An APRS packet, whichever way it travels: its source, destination, path
// and information field. It becomes an AX.25 UI frame on the radio (a KISS
// TNC's, the packet engine's raw frames), a TNC2 line on APRS-IS
// (aprs/tnc2.h), and an AGW unproto frame to the engine
// (engine/agw_frame.h); the links hand packets in and take packets out,
// and each form is made from it and read into it in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/ax25_frame.h"
#include "aprs/call_sign.h"

namespace aprs {

struct Packet {
  std::string source;
  std::string destination;
  std::vector<std::string> digipeaters;  // on APRS-IS also the q construct; "*" kept
  std::string info;

  // The destination and digipeaters, as the radio's path.
  AddressPath Route() const { return {destination, digipeaters}; }
  static Packet Through(std::string source, const AddressPath& route, std::string info) {
    return {std::move(source), route.destination, route.digipeaters, std::move(info)};
  }
  friend bool operator==(const Packet&, const Packet&) = default;
};

// The packet a UI frame carries, each digipeater that repeated it marked
// "*"; nullopt for any other frame.
std::optional<Packet> PacketOfUiFrame(const Ax25Frame& frame);

// The bytes of the UI frame that carries the packet (no flags, no
// checksum); nullopt when an address is no AX.25 call sign or the path is
// too long.
std::optional<std::string> UiFrameOfPacket(const Packet& packet);

// The packet inside a third-party information field ("}" SOURCE ">"
// DESTINATION [",PATH"] ":" INFO), the form in which an IGate passes a
// packet from the internet side of APRS to the radio; it is handled as if
// heard directly from SOURCE. nullopt when info is none or its header is
// malformed (a source of 1 to 9 letters, digits or "-"; a route of those,
// "," and "*").
std::optional<Packet> PacketOfThirdParty(std::string_view info);

}  // namespace aprs
