/*
 * Turns headers into their 36-byte form and back, and builds the frames to send. The frame
 * builders fill a FrameHeader and pass it through Frame, which sets the length and joins header
 * and data. Address text is checked separately: ParseAddressText splits it and has
 * NormalizeCallsign judge each item. UnprotoViaFrame does not check its path again, so it should
 * be given one that ParseAddressText returned.
 */
#include "platform/agw_frame.h"

#include <algorithm>
#include <sstream>

namespace agw {
namespace {

// A shorter call is filled up with zero bytes and a longer one is cut at 10. A call of exactly 10
// leaves no zero byte, which is why GetCall also stops at the end of the field.
void PutCall(char* field, const std::string& call) {
  std::fill_n(field, CallFieldSize, '\0');
  std::copy_n(call.data(), std::min(call.size(), CallFieldSize), field);
}

std::string GetCall(const char* field) {
  const char* end = std::find(field, field + CallFieldSize, '\0');
  return std::string(field, end);
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Frame(const FrameHeader& header, std::string_view data) {
  FrameHeader h = header;
  // The length comes from the data itself, whatever the given header held.
  h.data_len = static_cast<std::uint32_t>(data.size());
  const auto head = EncodeHeader(h);
  std::string frame(head.begin(), head.end());
  frame.append(data);
  return frame;
}

}  // namespace

std::array<char, HeaderSize> EncodeHeader(const FrameHeader& header) {
  // The braces zero the whole array, so the bytes not assigned below go out as 0.
  std::array<char, HeaderSize> bytes{};
  bytes[0] = static_cast<char>(header.port);
  bytes[4] = header.kind;
  bytes[6] = static_cast<char>(header.pid);
  PutCall(&bytes[8], header.call_from);
  PutCall(&bytes[18], header.call_to);
  // The lowest byte goes first: a length of 300, hex 12C, becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>((header.data_len >> (8 * i)) & 0xFF);
  return bytes;
}

FrameHeader DecodeHeader(const std::array<char, HeaderSize>& bytes) {
  FrameHeader header;
  header.port = static_cast<std::uint8_t>(bytes[0]);
  header.kind = bytes[4];
  header.pid = static_cast<std::uint8_t>(bytes[6]);
  header.call_from = GetCall(&bytes[8]);
  header.call_to = GetCall(&bytes[18]);
  // Without the cast to unsigned char, a byte of 80 hex or more could be widened as a negative
  // number and set the higher bits as well.
  for (int i = 0; i < 4; ++i) header.data_len |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[28 + i])) << (8 * i);
  return header;
}

// "n0call-7" gives "N0CALL-7". "N0CALL-07" and "N0CALL-" are refused, and "N0CALL-0" keeps its
// "-0", so it differs from "N0CALL" when compared as text.
std::optional<std::string> NormalizeCallsign(std::string_view text) {
  const auto dash = text.find('-');
  const std::string_view base = text.substr(0, dash);
  if (base.empty() || base.size() > 6) return std::nullopt;
  std::string call;
  for (char c : base) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9')) return std::nullopt;
    call += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (dash != std::string_view::npos) {
    const std::string_view ssid = text.substr(dash + 1);
    if (ssid.empty() || ssid.size() > 2 || (ssid.size() == 2 && ssid[0] == '0')) return std::nullopt;
    if (!std::all_of(ssid.begin(), ssid.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    // One or two digits are certain at this point, so stoi cannot throw.
    if (std::stoi(std::string(ssid)) > 15) return std::nullopt;
    call += '-';
    call += ssid;
  }
  return call;
}

std::optional<AddressPath> ParseAddressText(std::string_view text, std::string* error) {
  AddressPath path;
  bool first = true;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // For the last item comma is npos, and as a count that means the rest of the text. An empty
    // item is not a valid call, so an empty text or a comma at the end is refused.
    const std::string_view item = TrimBlanks(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    const auto call = NormalizeCallsign(item);
    if (!call) {
      std::ostringstream message;  // (string concatenation here trips a false GCC 12 -Wrestrict)
      message << '"' << item << "\" in the address \"" << text << "\" is not a valid AX.25 address";
      *error = message.str();
      return std::nullopt;
    }
    if (first) {
      path.destination = *call;
      first = false;
    } else {
      path.digipeaters.push_back(*call);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The count is checked after the loop, so an invalid item is reported before an excess of
  // digipeaters.
  if (path.digipeaters.size() > MaxDigipeaters) {
    *error = "the address \"" + std::string(text) + "\" has " + std::to_string(path.digipeaters.size()) +
             " digipeaters; at most 8 fit in a frame";
    return std::nullopt;
  }
  return path;
}

std::string RegisterFrame(const std::string& callsign) {
  FrameHeader h;
  h.kind = 'X';
  h.call_from = callsign;
  return Frame(h, {});
}

std::string UnregisterFrame(const std::string& callsign) {
  FrameHeader h;
  h.kind = 'x';
  h.call_from = callsign;
  return Frame(h, {});
}

std::string VersionRequestFrame() {
  FrameHeader h;
  h.kind = 'R';
  return Frame(h, {});
}

std::string UnprotoViaFrame(std::uint8_t port, const std::string& from, const AddressPath& path,
                            std::string_view info) {
  FrameHeader h;
  h.port = port;
  h.kind = 'V';
  h.pid = PidNoLayer3;
  h.call_from = from;
  h.call_to = path.destination;
  // The count must fit in this one byte, which the limit of eight ensures. Two digipeaters and 5
  // bytes of info make 1 + 20 + 5 = 26 bytes of data, and a frame of 62.
  std::string data(1, static_cast<char>(path.digipeaters.size()));
  for (const auto& digi : path.digipeaters) {
    char field[CallFieldSize];
    PutCall(field, digi);
    data.append(field, CallFieldSize);
  }
  data.append(info);
  return Frame(h, data);
}

}  // namespace agw
