// Bytes from the packet engine: the link library's frame reader on a real
// socket, the stream reader of velmod, and the decoding of heard frames.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "listener/aprs_message.h"
#include "listener/ax25_frame.h"
#include "platform/agw_connection.h"
#include "platform/agw_frame_reader.h"

namespace {

void DecodeHeard(const std::string& data) {
  if (const auto frame = listener::DecodeRawFrameData(data)) {
    if (frame->digipeaters.size() > 8) std::abort();
    if (const auto message = listener::ParseAprsMessage(frame->info)) {
      if (message->number && (message->number->empty() || message->number->size() > 5)) std::abort();
      (void)listener::ParseQuestion(message->text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Fed in pieces of varying size, the stream reader keeps at most its limit.
  agw::FrameReader reader(512);
  std::size_t at = 0;
  for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 97 + 1) {
    reader.Feed(bytes.substr(at, piece), [](const agw::FrameHeader&, const std::string& d, bool) {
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
  auto connection = agw::Connection::Adopt(pair[0]);
  agw::FrameHeader header;
  std::string payload, error;
  const auto deadline = agw::Clock::now() + std::chrono::milliseconds(200);
  while (connection->ReadFrame(deadline, 1, &header, &payload, &error)) {
    if (payload.size() > 1) std::abort();
  }
  return 0;
}
