// AX.25 frames as the packet engine hands them over raw ("K" frames) and a
// KISS TNC carries them: addresses of 7 bytes (call sign characters shifted
// left one bit, then the SSID byte with the end-of-addresses mark in bit 0
// and, on a digipeater, the has-been-repeated mark in bit 7), control,
// PID, info.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/call_sign.h"

namespace aprs {

struct Ax25Frame {
  std::string destination;
  std::string source;
  std::vector<std::string> digipeaters;
  std::vector<bool> repeated;  // each digipeater's has-been-repeated bit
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

// The bytes of a UI frame (control 0x03, PID 0xF0, no flags or checksum)
// from `from` to path.destination through path.digipeaters: each address
// six characters shifted left one bit, then its SSID byte (the reserved
// bits set, the command bit on the destination as a command frame has it,
// the has-been-repeated bits clear, the end mark on the last address
// only). nullopt when an address is no AX.25 call sign or there are more
// than MaxDigipeaters digipeaters.
std::optional<std::string> EncodeUiFrame(std::string_view from, const AddressPath& path, std::string_view info);

}  // namespace aprs
