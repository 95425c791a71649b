/*
 * Sits between a stream that never waits and its owner's callbacks. Sent bytes join unsent_ and go
 * out at once as far as the stream takes them; OnWritable flushes the rest later. Read chunks go
 * straight to the owner without being kept.
 */
#include "env/buffered_stream.h"

#include <algorithm>

namespace env {

BufferedStream::BufferedStream(std::unique_ptr<Stream> stream, StreamLimits limits, OnBytes on_bytes, OnEnd on_end)
    : stream_(std::move(stream)), limits_(limits), on_bytes_(std::move(on_bytes)), on_end_(std::move(on_end)) {
  stream_->Watch([this] { OnReadable(); }, [this] { OnWritable(); });
}

BufferedStream::~BufferedStream() {
  *alive_ = false;
  // The stream's callbacks capture this, so they must be gone before the members are.
  stream_->Watch(nullptr, nullptr);
}

base::Status BufferedStream::Send(std::string_view bytes) {
  if (unsent_.size() + bytes.size() > limits_.max_unsent) {
    return base::Error("the peer takes no data (" + std::to_string(unsent_.size()) + " bytes wait to go out)");
  }
  unsent_.append(bytes);
  return Flush();
}

base::Status BufferedStream::Flush() {
  while (!unsent_.empty()) {
    const auto taken = stream_->Write(unsent_);
    if (!taken) return taken.error();
    if (*taken == 0) break;
    written_ += *taken;
    unsent_.erase(0, *taken);
  }
  // Asked for only while bytes wait; otherwise a stream with room would wake the loop for nothing.
  stream_->WantWrite(!unsent_.empty());
  return base::Ok();
}

void BufferedStream::OnWritable() {
  if (auto flushed = Flush(); !flushed) {
    const auto on_end = on_end_;  // the owner may drop this object in it
    on_end(stream_->PeerClosed(), flushed.error().message());
  }
}

void BufferedStream::OnReadable() {
  // Copies: the owner may drop this object in either callback.
  const auto alive = alive_;
  const auto on_bytes = on_bytes_;
  const auto on_end = on_end_;
  char chunk[4096];
  for (std::size_t read = 0; read < limits_.max_read_per_turn;) {
    // With a limit of 10000 the reads ask for at most 4096, 4096 and 1808 bytes.
    const auto got = stream_->Read(chunk, std::min(sizeof chunk, limits_.max_read_per_turn - read));
    if (!got) {
      on_end(stream_->PeerClosed(), got.error().message());
      return;
    }
    if (*got == 0) return;
    read += *got;
    on_bytes(std::string_view(chunk, *got));
    // The loop condition reads limits_, a member, so a destroyed object must be left here.
    if (!*alive) return;
  }
}

}  // namespace env
