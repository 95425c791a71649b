/*
 * Wraps an AX.25 frame for a TNC, escaping the bytes that would otherwise read as a frame's end or
 * an escape.
 */
#include "engine/kiss_frame.h"

namespace engine {

std::string KissDataFrame(int port, std::string_view ax25) {
  std::string frame;
  frame.reserve(ax25.size() + 8);
  frame += static_cast<char>(KissFend);
  frame += static_cast<char>((port & 0x0F) << 4);  // command 0: data
  for (const char byte : ax25) {
    const auto c = static_cast<unsigned char>(byte);
    // 0xC0 goes out as 0xDB 0xDC, and 0xDB as 0xDB 0xDD, so no FEND is left inside the data.
    if (c == KissFend) {
      frame += static_cast<char>(KissFesc);
      frame += static_cast<char>(KissTfend);
    } else if (c == KissFesc) {
      frame += static_cast<char>(KissFesc);
      frame += static_cast<char>(KissTfesc);
    } else {
      frame += byte;
    }
  }
  frame += static_cast<char>(KissFend);
  return frame;
}

}  // namespace engine
