// Bytes from the packet engine: the link library's frame reader on a real
// socket, the stream reader of velmod, and the decoding of heard frames.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "aprs/aprs_message.h"
#include "aprs/ax25_frame.h"
#include "engine/connection.h"
#include "engine/frame_reader.h"
#include "velmod/questions/question.h"

namespace {

void DecodeHeard(const std::string& data) {
  if (const auto frame = aprs::DecodeRawFrameData(data)) {
    if (frame->digipeaters.size() > 8) std::abort();
    if (const auto message = aprs::ParseAprsMessage(frame->info)) {
      if (message->number && (message->number->empty() || message->number->size() > 5)) std::abort();
      (void)velmod::ParseQuestion(message->text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Fed in pieces of varying size, the stream reader keeps at most its limit.
  engine::FrameReader reader(512);
  std::size_t at = 0;
  for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 97 + 1) {
    reader.Feed(bytes.substr(at, piece), [](const engine::FrameHeader&, const std::string& d, bool) {
      if (d.size() > 512) std::abort();
      DecodeHeard(d);
    });
    at += piece;
  }
  DecodeHeard(std::string(bytes));

  // The library's reader on a socket whose peer sent these bytes and left.
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  if (size > 0 && ::write(pair[1], data, std::min<std::size_t>(size, 100000)) < 0) {
  }
  ::close(pair[1]);
  auto connection = engine::Connection::Adopt(pair[0]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  for (auto frame = connection->ReadFrame(deadline); frame; frame = connection->ReadFrame(deadline)) {
    if (frame->data.size() > engine::Connection::KeptDataBytes) std::abort();
  }
  return 0;
}
