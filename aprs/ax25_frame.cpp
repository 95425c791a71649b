/*
 * Converts between AX.25 frame bytes and their fields. Decoding walks the seven-byte addresses
 * until one carries the end mark, then takes control, PID and the rest as info. Encoding writes
 * the addresses in the same order, destination first, and sets that mark on the last one. A
 * malformed address in either direction gives up the whole frame.
 */
#include "aprs/ax25_frame.h"

namespace aprs {
namespace {

constexpr std::size_t kAddressBytes = 7;
constexpr std::size_t kMaxAddresses = 10;  // destination, source, eight digipeaters

// One address: six characters (upper-case letters, digits, spaces behind),
// then the SSID. False when the characters are not those of a call sign.
bool DecodeAddress(std::string_view bytes, std::string* call, bool* last, bool* repeated) {
  std::string text;
  bool ended = false;
  for (std::size_t i = 0; i < 6; ++i) {
    const unsigned char raw = static_cast<unsigned char>(bytes[i]);
    if (raw & 1) return false;  // only the SSID byte may carry the end mark
    const char c = static_cast<char>(raw >> 1);
    if (c == ' ') {
      ended = true;
      continue;
    }
    // Once a space has been seen, a further letter or digit is refused, so padding can stand only
    // at the end.
    if (ended || !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    text += c;
  }
  if (text.empty()) return false;
  const unsigned char ssid_byte = static_cast<unsigned char>(bytes[6]);
  // The SSID sits in bits 1 to 4: 0x74 shifted right is 0x3A, and its low four bits give 10.
  const int ssid = (ssid_byte >> 1) & 0x0F;
  // SSID 0 is left out, so a station sent as "N0CALL-0" decodes as "N0CALL".
  if (ssid != 0) text += "-" + std::to_string(ssid);
  *call = text;
  *last = (ssid_byte & 1) != 0;
  *repeated = (ssid_byte & 0x80) != 0;
  return true;
}

// One address as sent: the call's characters shifted, then the SSID byte.
bool EncodeAddress(std::string_view text, unsigned char flags, std::string* out) {
  // Normalizing first ensures a base of at most six characters and an SSID of 0 to 15, which the
  // stoi and the shift into bits 1 to 4 below rely on.
  const auto call = NormalizeCallSign(text);
  if (!call) return false;
  const auto dash = call->find('-');
  const std::string base = call->substr(0, dash);
  const int ssid = dash == std::string::npos ? 0 : std::stoi(call->substr(dash + 1));
  // 'A' (0x41) goes out as 0x82 and a padding space as 0x40; bit 0 stays clear, as DecodeAddress
  // requires.
  for (std::size_t i = 0; i < 6; ++i) *out += static_cast<char>((i < base.size() ? base[i] : ' ') << 1);
  *out += static_cast<char>(0x60 | flags | (ssid << 1));
  return true;
}

}  // namespace

std::optional<Ax25Frame> DecodeAx25(std::string_view bytes) {
  Ax25Frame frame;
  std::vector<std::string> calls;
  std::size_t pos = 0;
  bool last = false;
  while (!last) {
    // Checked before each read, so a frame that ends early or has no end mark within ten addresses
    // is refused.
    if (calls.size() == kMaxAddresses || pos + kAddressBytes > bytes.size()) return std::nullopt;
    std::string call;
    bool repeated = false;
    if (!DecodeAddress(bytes.substr(pos, kAddressBytes), &call, &last, &repeated)) return std::nullopt;
    // Only digipeaters are recorded, which keeps frame.repeated index for index with
    // frame.digipeaters.
    if (calls.size() >= 2) frame.repeated.push_back(repeated);
    calls.push_back(call);
    pos += kAddressBytes;
  }
  // Control and PID must both be there; info may be empty.
  if (calls.size() < 2 || pos + 2 > bytes.size()) return std::nullopt;
  frame.destination = calls[0];
  frame.source = calls[1];
  frame.digipeaters.assign(calls.begin() + 2, calls.end());
  frame.control = static_cast<std::uint8_t>(bytes[pos]);
  frame.pid = static_cast<std::uint8_t>(bytes[pos + 1]);
  frame.info = std::string(bytes.substr(pos + 2));
  return frame;
}

std::optional<std::string> EncodeUiFrame(std::string_view from, const AddressPath& path, std::string_view info) {
  if (path.digipeaters.size() > MaxDigipeaters) return std::nullopt;
  std::string out;
  const bool no_digipeaters = path.digipeaters.empty();
  // Without digipeaters the source is the last address and takes the end mark; otherwise the loop
  // below puts it on the final digipeater.
  if (!EncodeAddress(path.destination, 0x80, &out) || !EncodeAddress(from, no_digipeaters ? 1 : 0, &out)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < path.digipeaters.size(); ++i) {
    if (!EncodeAddress(path.digipeaters[i], i + 1 == path.digipeaters.size() ? 1 : 0, &out)) return std::nullopt;
  }
  out += '\x03';
  out += '\xF0';
  out.append(info);
  return out;
}

std::optional<Ax25Frame> DecodeRawFrameData(std::string_view data) {
  if (data.empty()) return std::nullopt;
  // Data holding only the port byte leaves an empty frame, which DecodeAx25 refuses.
  return DecodeAx25(data.substr(1));
}

}  // namespace aprs
