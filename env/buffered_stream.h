// A stream to a peer with both directions bounded, so that no peer can hold
// velmod's loop or its memory: each turn reads at most max_read_per_turn
// bytes (a peer that streams is read on the next turn, after everyone
// else), and what the peer has not taken yet waits in a buffer of at most
// max_unsent bytes; a send that would overflow it is refused, and the owner
// drops the link (the peer stopped reading).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "env/env.h"

namespace env {

struct StreamLimits {
  std::size_t max_unsent = 64 * 1024;
  std::size_t max_read_per_turn = 16 * 1024;
};

class BufferedStream {
 public:
  // on_bytes: what was read; on_end: the stream ended, closed by the peer
  // (peer_closed) or failed (why says how); once. The owner may drop this
  // object in either callback.
  using OnBytes = std::function<void(std::string_view bytes)>;
  using OnEnd = std::function<void(bool peer_closed, const std::string& why)>;

  BufferedStream(std::unique_ptr<Stream> stream, StreamLimits limits, OnBytes on_bytes, OnEnd on_end);
  ~BufferedStream();
  BufferedStream(const BufferedStream&) = delete;
  BufferedStream& operator=(const BufferedStream&) = delete;

  // Queues bytes behind what waits; an error (nothing queued) when the
  // stream failed or the bytes would overflow the buffer.
  base::Status Send(std::string_view bytes);
  // Whether the peer is gone: a frame sent now would be lost.
  bool PeerClosed() { return stream_->PeerClosed(); }
  std::size_t unsent() const { return unsent_.size(); }
  // Bytes sent so far, and of them those the peer has taken: written and
  // no longer held for it by the kernel. A peer that takes nothing while
  // bytes wait for it is gone, even if its connection stands.
  std::uint64_t sent() const { return written_ + unsent_.size(); }
  std::uint64_t taken() const { return written_ - stream_->Unacknowledged(); }
  // Reads what is there now, as the loop would (bounded the same way): for
  // a peer that has ended, whose last bytes must be read before its end is
  // handled.
  void ReadNow() { OnReadable(); }

 private:
  void OnReadable();
  void OnWritable();
  // Writes what waits; an error when the stream failed.
  base::Status Flush();

  std::unique_ptr<Stream> stream_;
  StreamLimits limits_;
  OnBytes on_bytes_;
  OnEnd on_end_;
  std::string unsent_;
  std::uint64_t written_ = 0;  // bytes the stream took
  // Cleared when this object goes, so that a callback that dropped it is
  // not followed by more work on it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace env
