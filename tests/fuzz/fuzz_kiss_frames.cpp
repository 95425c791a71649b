// Bytes from a KISS TNC: the KISS reader, fed in pieces of varying size,
// never keeps more than one UI frame, gives the same frames however the
// bytes are cut, and every frame it gives is decoded as AX.25 without harm;
// a decoded UI frame encodes back to the same addresses.
#include <cstdlib>
#include <string>
#include <vector>

#include "aprs/ax25_frame.h"
#include "engine/kiss_frame.h"

namespace {

void Decode(std::string_view ax25) {
  if (ax25.size() > engine::MaxAx25UiFrameBytes) std::abort();
  const auto frame = aprs::DecodeAx25(ax25);
  if (!frame) return;
  if (frame->digipeaters.size() > 8 || frame->repeated.size() != frame->digipeaters.size()) std::abort();
  if (!frame->is_ui()) return;
  const auto again = aprs::EncodeUiFrame(frame->source, {frame->destination, frame->digipeaters}, frame->info);
  if (!again) std::abort();  // what was decoded as call signs encodes
  const auto back = aprs::DecodeAx25(*again);
  if (!back || back->source != frame->source || back->destination != frame->destination ||
      back->digipeaters != frame->digipeaters || back->info != frame->info) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> whole, pieces;
  engine::KissReader at_once(0), in_pieces(0);
  at_once.Feed(bytes, [&](std::string_view ax25) {
    whole.emplace_back(ax25);
    Decode(ax25);
  });
  std::size_t at = 0;
  for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 97 + 1) {
    in_pieces.Feed(bytes.substr(at, piece), [&](std::string_view ax25) { pieces.emplace_back(ax25); });
    at += piece;
  }
  if (whole != pieces) std::abort();
  // What the encoder makes, the reader gives back.
  engine::KissReader round_trip(0);
  std::string out;
  for (const auto& frame : whole) out += engine::KissDataFrame(0, frame);
  std::vector<std::string> again;
  round_trip.Feed(out, [&](std::string_view ax25) { again.emplace_back(ax25); });
  if (again != whole) std::abort();
  return 0;
}
