// AX.25 frames as the packet engine hands them over raw ("K" frames):
// addresses of 7 bytes (call sign characters shifted left one bit, then the
// SSID byte with the end-of-addresses mark in bit 0), control, PID, info.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aprs {

struct Ax25Frame {
  std::string destination;
  std::string source;
  std::vector<std::string> digipeaters;
  std::uint8_t control = 0;
  std::uint8_t pid = 0;
  std::string info;

  bool is_ui() const { return control == 0x03 && pid == 0xF0; }
};

// Decodes the AX.25 frame without flags and checksum; nullopt when it does
// not hold two to ten well-formed addresses followed by control and PID.
std::optional<Ax25Frame> DecodeAx25(std::string_view bytes);

// The data of a raw "K" frame: one byte of port, then the AX.25 frame.
std::optional<Ax25Frame> DecodeRawFrameData(std::string_view data);

}  // namespace aprs
