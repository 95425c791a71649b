// Frames of the packet engine's TCP protocol ("AGW network protocol"): a
// 36-byte header, little-endian, followed by DataLen bytes. Pure encoding and
// decoding, and the AX.25 address rules the frames must obey.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agw {

inline constexpr std::size_t HeaderSize = 36;
inline constexpr std::size_t CallFieldSize = 10;
inline constexpr std::size_t MaxDigipeaters = 8;
inline constexpr std::size_t MaxInfoBytes = 256;
inline constexpr std::uint8_t PidNoLayer3 = 0xF0;

struct FrameHeader {
  std::uint8_t port = 0;
  char kind = 0;
  std::uint8_t pid = 0;
  std::string call_from;
  std::string call_to;
  std::uint32_t data_len = 0;
};

std::array<char, HeaderSize> EncodeHeader(const FrameHeader& header);
FrameHeader DecodeHeader(const std::array<char, HeaderSize>& bytes);

// An AX.25 address: 1 to 6 letters or digits, optionally "-" and an SSID 0 to
// 15. Returns it in upper case, as it goes on the air; nullopt when invalid.
std::optional<std::string> NormalizeCallsign(std::string_view text);

// The address text of AGWPutData: destination, then digipeaters, separated
// by commas; spaces around items are ignored.
struct AddressPath {
  std::string destination;
  std::vector<std::string> digipeaters;
};
// nullopt with *error set when an item is not a valid address or there are
// more than eight digipeaters.
std::optional<AddressPath> ParseAddressText(std::string_view text, std::string* error);

std::string RegisterFrame(const std::string& callsign);
std::string UnregisterFrame(const std::string& callsign);
std::string VersionRequestFrame();
// A UI frame through digipeaters ("V"): one byte N, N 10-byte calls, the info.
std::string UnprotoViaFrame(std::uint8_t port, const std::string& from, const AddressPath& path,
                            std::string_view info);

}  // namespace agw
