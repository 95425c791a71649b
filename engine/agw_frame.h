// Frames of the packet engine's TCP protocol ("AGW network protocol"): a
// 36-byte header, little-endian, followed by DataLen bytes. Pure encoding and
// decoding; the frames' addresses follow aprs/callsign.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/call_sign.h"
#include "aprs/packet.h"

namespace engine {

inline constexpr std::size_t HeaderSize = 36;
inline constexpr std::size_t CallFieldSize = 10;
inline constexpr std::size_t MaxInfoBytes = 256;
inline constexpr std::uint8_t PidNoLayer3 = 0xF0;

// The data kind of a frame, an ASCII letter in the header. A frame from the
// engine may carry any byte here; only these mean something to this system.
enum class FrameKind : char {
  None = 0,
  Register = 'X',        // client: register a call sign; engine: the answer (1 data byte)
  Unregister = 'x',
  SendUnproto = 'M',     // a UI frame, no digipeaters
  SendUnprotoVia = 'V',  // a UI frame through digipeaters (the kind velmo hands to AGWPutData)
  Version = 'R',         // ask the engine's version; its answer is a round trip
  MonitorToggle = 'm',
  RawFramesToggle = 'k', // switch received frames as raw AX.25 on (a toggle)
  RawFrame = 'K',        // a received frame, raw AX.25
  PortInfo = 'G',        // ask the engine's radio ports; its answer: "N;Port1 ...;Port2 ...;"
};

struct FrameHeader {
  std::uint8_t port = 0;
  FrameKind kind = FrameKind::None;
  std::uint8_t pid = 0;
  std::string call_from;
  std::string call_to;
  std::uint32_t data_len = 0;
};

std::array<char, HeaderSize> EncodeHeader(const FrameHeader& header);
FrameHeader DecodeHeader(const std::array<char, HeaderSize>& bytes);

std::string RegisterFrame(const std::string& callsign);
std::string UnregisterFrame(const std::string& callsign);
std::string VersionRequestFrame();
std::string RawFramesToggleFrame();
std::string PortInfoRequestFrame();
// The radio ports of an engine's port information ("2;Port1 first soundcard
// mono;Port2 INVALID CHANNEL;Port3 second soundcard mono;" names ports 0
// and 2: PortN is port N-1, and Dire Wolf lists the channels it has not
// as invalid), in order; empty when it names none.
std::vector<int> PortsOfPortInfo(std::string_view data);
// The engine's answer to a registration ("X"): one byte, 1 when it took the call.
std::string RegisterAnswerFrame(const std::string& callsign, bool accepted);

// velmod's answer to a UI frame on the stream it hands to velmo ("V", one
// byte, 1 when the frame was passed on to the link its question came on, 0
// when it was refused), as an engine answers a registration: velmo logs an
// answer only when a copy of it was passed on. Sent only on that stream;
// an engine reached over TCP sends none.
std::string PassedOnAnswerFrame(const std::string& callsign, bool passed);

// What a client's UI frame ("V" through digipeaters, "M" without) carries.
struct UnprotoFrame {
  std::string from;
  aprs::AddressPath path;
  std::string info;

  aprs::Packet packet() const { return aprs::Packet::Through(from, path, info); }
};
// nullopt when the frame is no UI frame or its data is malformed.
std::optional<UnprotoFrame> DecodeUnprotoFrame(const FrameHeader& header, std::string_view data);

// A UI frame through digipeaters ("V"): one byte N, N 10-byte calls, the info.
std::string UnprotoViaFrame(std::uint8_t port, const std::string& from, const aprs::AddressPath& path,
                            std::string_view info);
// The frame that has the engine send the packet on its port.
inline std::string UnprotoFrameOfPacket(std::uint8_t port, const aprs::Packet& packet) {
  return UnprotoViaFrame(port, packet.source, packet.Route(), packet.info);
}

}  // namespace engine
