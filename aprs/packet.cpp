#include "aprs/packet.h"

namespace aprs {

std::optional<Packet> PacketOfUiFrame(const Ax25Frame& frame) {
  if (!frame.is_ui()) return std::nullopt;
  return Packet{frame.source, frame.destination, frame.digipeaters, frame.info};
}

std::optional<std::string> UiFrameOfPacket(const Packet& packet) {
  return EncodeUiFrame(packet.source, packet.Route(), packet.info);
}

}  // namespace aprs
