/*
 * Converts the common Packet form to and from AX.25 UI frames, and unpacks packets wrapped in a
 * third-party information field. The frame's separate has-been-repeated bits become "*" suffixes
 * on the digipeater names, the same mark that a third-party path carries as text. Input that does
 * not qualify gives nullopt, not a partly filled packet.
 */
#include "aprs/packet.h"

#include <algorithm>

namespace aprs {

std::optional<Packet> PacketOfUiFrame(const Ax25Frame& frame) {
  if (!frame.is_ui()) return std::nullopt;
  // A digipeater that repeated it marked "*", as its TNC2 form writes it.
  Packet packet{frame.source, frame.destination, frame.digipeaters, frame.info};
  for (std::size_t i = 0; i < packet.digipeaters.size() && i < frame.repeated.size(); ++i) {
    if (frame.repeated[i]) packet.digipeaters[i] += '*';
  }
  return packet;
}

std::optional<std::string> UiFrameOfPacket(const Packet& packet) {
  // Route() passes the digipeaters as they stand; a "*" mark is not removed here.
  return EncodeUiFrame(packet.source, packet.Route(), packet.info);
}

std::optional<Packet> PacketOfThirdParty(std::string_view info) {
  if (info.empty() || info[0] != '}') return std::nullopt;
  info.remove_prefix(1);
  const auto colon = info.find(':');
  const auto arrow = info.find('>');
  // The first colon ends the header, so later colons stay in the information. A ">" found only
  // after that colon belongs to the information and does not count.
  if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon) return std::nullopt;
  const std::string_view source = info.substr(0, arrow);
  const std::string_view route = info.substr(arrow + 1, colon - arrow - 1);
  const auto alnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  const bool source_ok = !source.empty() && source.size() <= CallSign::MaxLength &&
                         std::all_of(source.begin(), source.end(), [&](char c) { return alnum(c) || c == '-'; });
  // A leading comma is refused so that the first item is never empty: the loop below tells the
  // destination from the digipeaters by whether the destination is still empty.
  const bool route_ok = !route.empty() && route.front() != ',' && std::all_of(route.begin(), route.end(), [&](char c) {
    return alnum(c) || c == '-' || c == ',' || c == '*';
  });
  if (!source_ok || !route_ok) return std::nullopt;
  Packet packet{std::string(source), "", {}, std::string(info.substr(colon + 1))};
  // "}N0CALL>APRS,WIDE1*:hi" gives destination "APRS", digipeater "WIDE1*" and information "hi".
  for (std::size_t start = 0;;) {
    const auto comma = route.find(',', start);
    const std::string item(route.substr(start, comma == std::string_view::npos ? comma : comma - start));
    (packet.destination.empty() ? packet.destination : packet.digipeaters.emplace_back()) = item;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return packet;
}

}  // namespace aprs
