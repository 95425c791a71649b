/*
 * Turns frames into bytes and back without doing any I/O. The builders fill a FrameHeader and pass
 * it with their data to one helper, which sets the length and puts the encoded header in front.
 * Decoding takes two steps: DecodeHeader reads the fixed header, then DecodeUnprotoFrame or
 * PortsOfPortInfo interprets the data that came with it. No state is kept between calls.
 */
#include "engine/agw_frame.h"

#include <algorithm>

namespace engine {
namespace {

// Writes the whole field: a shorter call is padded with zeros, a longer one is cut. A call of
// exactly ten bytes leaves no terminator, which GetCall allows for.
void PutCall(char* field, const std::string& call) {
  std::fill_n(field, CallFieldSize, '\0');
  std::copy_n(call.data(), std::min(call.size(), CallFieldSize), field);
}

std::string GetCall(const char* field) {
  const char* end = std::find(field, field + CallFieldSize, '\0');
  return std::string(field, end);
}

std::string Frame(const FrameHeader& header, std::string_view data) {
  FrameHeader h = header;
  // Replaces whatever length the caller's header held, so the length sent matches the bytes
  // appended.
  h.data_len = static_cast<std::uint32_t>(data.size());
  const auto head = EncodeHeader(h);
  std::string frame(head.begin(), head.end());
  frame.append(data);
  return frame;
}

}  // namespace

std::array<char, HeaderSize> EncodeHeader(const FrameHeader& header) {
  // Zeroed first, because the header bytes not assigned below are sent too.
  std::array<char, HeaderSize> bytes{};
  bytes[0] = static_cast<char>(header.port);
  bytes[4] = static_cast<char>(header.kind);
  bytes[6] = static_cast<char>(header.pid);
  PutCall(&bytes[8], header.call_from);
  PutCall(&bytes[18], header.call_to);
  // Lowest byte first whatever the host's byte order: a length of 266 (0x010A) becomes 0A 01 00
  // 00.
  for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>((header.data_len >> (8 * i)) & 0xFF);
  return bytes;
}

FrameHeader DecodeHeader(const std::array<char, HeaderSize>& bytes) {
  FrameHeader header;
  header.port = static_cast<std::uint8_t>(bytes[0]);
  header.kind = static_cast<FrameKind>(bytes[4]);
  header.pid = static_cast<std::uint8_t>(bytes[6]);
  header.call_from = GetCall(&bytes[8]);
  header.call_to = GetCall(&bytes[18]);
  // Without the cast through unsigned char, a byte of 0x80 or more could be sign-extended and set
  // the higher bits of the length as well.
  for (int i = 0; i < 4; ++i) header.data_len |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[28 + i])) << (8 * i);
  return header;
}

std::string RegisterFrame(const std::string& callsign) {
  FrameHeader h;
  h.kind = FrameKind::Register;
  h.call_from = callsign;
  return Frame(h, {});
}

std::string UnregisterFrame(const std::string& callsign) {
  FrameHeader h;
  h.kind = FrameKind::Unregister;
  h.call_from = callsign;
  return Frame(h, {});
}

std::string VersionRequestFrame() {
  FrameHeader h;
  h.kind = FrameKind::Version;
  return Frame(h, {});
}

std::string RawFramesToggleFrame() {
  FrameHeader h;
  h.kind = FrameKind::RawFramesToggle;
  return Frame(h, {});
}

std::string PortInfoRequestFrame() {
  FrameHeader h;
  h.kind = FrameKind::PortInfo;
  return Frame(h, {});
}

std::vector<int> PortsOfPortInfo(std::string_view data) {
  std::vector<int> ports;
  // The count first, then one "PortN description;" a port.
  const auto first = data.find(';');
  if (first == std::string_view::npos) return ports;
  data.remove_prefix(first + 1);
  while (!data.empty()) {
    const auto end = data.find(';');
    const std::string_view entry = data.substr(0, end);
    // A last entry without its ";" is still read, and the loop then ends.
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    if (!entry.starts_with("Port") || entry.find("INVALID") != std::string_view::npos) continue;
    int number = 0;
    std::size_t i = 4;
    for (; i < entry.size() && i < 7 && entry[i] >= '0' && entry[i] <= '9'; ++i) number = number * 10 + (entry[i] - '0');
    // No digit was read when i is still 4. The range 1 to 256 becomes 0 to 255, which fits the
    // header's port byte.
    if (i == 4 || number < 1 || number > 256) continue;
    if (std::find(ports.begin(), ports.end(), number - 1) == ports.end()) ports.push_back(number - 1);
  }
  return ports;
}

std::string UnprotoViaFrame(std::uint8_t port, const std::string& from, const aprs::AddressPath& path,
                            std::string_view info) {
  FrameHeader h;
  h.port = port;
  h.kind = FrameKind::SendUnprotoVia;
  h.pid = PidNoLayer3;
  h.call_from = from;
  h.call_to = path.destination;
  std::string data(1, static_cast<char>(path.digipeaters.size()));
  for (const auto& digi : path.digipeaters) {
    // Needs no initialiser, since PutCall sets all ten bytes.
    char field[CallFieldSize];
    PutCall(field, digi);
    data.append(field, CallFieldSize);
  }
  data.append(info);
  return Frame(h, data);
}

std::string RegisterAnswerFrame(const std::string& callsign, bool accepted) {
  FrameHeader h;
  h.kind = FrameKind::Register;
  h.call_from = callsign;
  // Built by count, so that a refusal is still one data byte, a zero, and not an empty string.
  return Frame(h, std::string(1, accepted ? '\1' : '\0'));
}

std::string PassedOnAnswerFrame(const std::string& callsign, bool passed) {
  FrameHeader h;
  h.kind = FrameKind::SendUnprotoVia;
  h.call_from = callsign;
  return Frame(h, std::string(1, passed ? '\1' : '\0'));
}

std::optional<UnprotoFrame> DecodeUnprotoFrame(const FrameHeader& header, std::string_view data) {
  UnprotoFrame frame{header.call_from, {header.call_to, {}}, {}};
  if (header.kind == FrameKind::SendUnproto) {
    frame.info = std::string(data);
    return frame;
  }
  if (header.kind != FrameKind::SendUnprotoVia || data.empty()) return std::nullopt;
  const std::size_t digis = static_cast<unsigned char>(data[0]);
  // Checked before any call is read: two digipeaters need at least 1 + 2 * 10 = 21 bytes, and
  // exactly 21 means an empty info.
  if (digis > aprs::MaxDigipeaters || data.size() < 1 + digis * CallFieldSize) return std::nullopt;
  for (std::size_t i = 0; i < digis; ++i) frame.path.digipeaters.push_back(GetCall(data.data() + 1 + i * CallFieldSize));
  frame.info = std::string(data.substr(1 + digis * CallFieldSize));
  return frame;
}

}  // namespace engine
