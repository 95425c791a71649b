/*
 * Converts packets to and from their one-line text form and computes the login passcode. The
 * parser splits at the first ">" and the first ":", checks every header field with PlainField, and
 * takes all that follows the colon as information, unchecked. The formatter joins the same fields
 * in the same order without checking them.
 */
#include "aprs/tnc2.h"

#include <algorithm>

namespace aprs {
namespace {

bool PlainField(std::string_view text, std::size_t longest) {
  return !text.empty() && text.size() <= longest && std::none_of(text.begin(), text.end(), [](char c) {
           // As a signed char, a byte from 0x80 up would be negative and fall under the control
           // character test.
           const auto u = static_cast<unsigned char>(c);
           return u <= 0x20 || u == 0x7F || c == ',' || c == ':' || c == '>';
         });
}

}  // namespace

std::optional<Packet> ParseTnc2(std::string_view line) {
  const auto colon = line.find(':');
  const auto arrow = line.find('>');
  if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow > colon) return std::nullopt;
  Packet packet;
  packet.source = std::string(line.substr(0, arrow));
  if (!PlainField(packet.source, 9)) return std::nullopt;
  std::string_view route = line.substr(arrow + 1, colon - arrow - 1);
  for (std::size_t start = 0;;) {
    const auto comma = route.find(',', start);
    const std::string_view item = route.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // Refuses empty items too, so an empty destination below can only mean that this is the first
    // item.
    if (!PlainField(item, 9)) return std::nullopt;
    if (packet.destination.empty()) {
      packet.destination = std::string(item);
    } else {
      packet.digipeaters.emplace_back(item);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  packet.info = std::string(line.substr(colon + 1));
  return packet;
}

std::string FormatTnc2(const Packet& packet) {
  std::string line = packet.source + ">" + packet.destination;
  for (const auto& element : packet.digipeaters) line += "," + element;
  return line + ":" + packet.info;
}

int AprsIsPasscode(std::string_view call_sign) {
  std::string base(call_sign.substr(0, call_sign.find('-')));
  for (char& c : base) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  int hash = 0x73e2;
  // Characters are folded in pairs, the first into the high byte; an odd last one has no partner.
  // "AB" gives 0x73e2 ^ 0x4100 ^ 0x42 = 0x32a0, or 12960.
  for (std::size_t i = 0; i < base.size(); i += 2) {
    hash ^= static_cast<unsigned char>(base[i]) << 8;
    if (i + 1 < base.size()) hash ^= static_cast<unsigned char>(base[i + 1]);
  }
  // Clearing bit 15 keeps the result within 0 to 32767.
  return hash & 0x7fff;
}

}  // namespace aprs
