/*
 * Moves bytes between a socket and a queue of whole frames. Each read feeds the frame reader, and
 * the frames it completes are queued in pending_, from which both reading methods take them;
 * frames that arrive together thus wait there for later calls. Closing gives up the descriptor,
 * after which sends and socket reads return an error.
 */
#include "engine/connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/retry.h"
#include "base/tcp_stream.h"

namespace engine {
namespace {

// Waits for the socket to be ready for events; false at the deadline.
bool WaitFor(int fd, short events, Deadline deadline) {
  // The time left is worked out anew for each wait, so repeated waits in a loop share one
  // deadline.
  return base::WaitForSocket(
      fd, events, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

}  // namespace

base::Result<std::unique_ptr<Connection>> Connection::Open(const std::string& host, const std::string& port,
                                                           std::chrono::milliseconds timeout) {
  auto connected = base::ConnectTcp(host, port, timeout);
  if (!connected) return connected.error();
  return std::unique_ptr<Connection>(new Connection(std::move(*connected)));
}

// Non-blocking mode is needed because ReadSome expects recv to return at once when nothing is
// there; a blocking socket would hold it past any deadline.
std::unique_ptr<Connection> Connection::Adopt(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<Connection>(new Connection(base::UniqueFd(fd)));
}

Connection::~Connection() = default;

base::Status Connection::Send(const std::string& frame) {
  if (!fd_.valid()) return base::Error("the link is closed");
  return base::SendAll(fd_.get(), frame, std::chrono::seconds(3));
}

base::Result<bool> Connection::ReadSome() {
  if (!fd_.valid()) return base::Error("the link is closed");
  char chunk[8192];
  for (;;) {
    const ssize_t n = base::RetryOnInterrupt([&] { return ::recv(fd_.get(), chunk, sizeof chunk, 0); });
    if (n > 0) {
      reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)),
                   [this](const FrameHeader& header, const std::string& data, bool truncated) {
                     pending_.push_back(ReceivedFrame{header, data, truncated});
                   });
      // True means only that bytes came: they may complete several frames or none.
      return true;
    }
    if (n == 0) return base::Error("the engine closed the link");
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    return base::Error(std::string("the link failed: ") + std::strerror(errno));
  }
}

base::Result<ReceivedFrame> Connection::ReadFrame(Deadline deadline) {
  // Loops because one read may bring just part of a frame. A frame already queued is returned
  // without touching the socket.
  while (pending_.empty()) {
    const auto got = ReadSome();
    if (!got) return got.error();
    if (!*got && !WaitFor(fd_.get(), POLLIN, deadline)) return base::Error("no answer from the engine in time");
  }
  ReceivedFrame frame = std::move(pending_.front());
  pending_.pop_front();
  return frame;
}

base::Status Connection::ReadAvailableFrames(const std::function<void(const ReceivedFrame&)>& on_frame) {
  // A bounded amount per call, so a flooding engine cannot starve the caller.
  base::Status alive;
  // Eight reads of at most 8192 bytes take in up to 65536 bytes per call.
  for (int reads = 0; reads < 8; ++reads) {
    const auto got = ReadSome();
    // The error is kept, not returned here, so that the queue is still delivered below.
    if (!got) alive = got.error();
    if (!got || !*got) break;
  }
  while (!pending_.empty()) {
    const ReceivedFrame frame = std::move(pending_.front());
    // Removed before the callback runs, so a callback that throws does not get the same frame
    // again.
    pending_.pop_front();
    on_frame(frame);
  }
  return alive;
}

bool Connection::PeerGone() const {
  if (!fd_.valid()) return true;
  // POLLRDHUP has to be asked for, while poll reports POLLHUP and POLLERR unasked. The zero
  // timeout makes this a check without waiting.
  pollfd p{fd_.get(), POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Connection::Close(std::chrono::milliseconds linger) {
  if (!fd_.valid()) return;
  ::shutdown(fd_.get(), SHUT_WR);
  // Fixed once before the loop, so later waits do not extend the linger.
  const auto deadline = std::chrono::steady_clock::now() + linger;
  char sink[4096];
  for (;;) {
    const ssize_t n = base::RetryOnInterrupt([&] { return ::recv(fd_.get(), sink, sizeof sink, 0); });
    if (n > 0) continue;
    if (n == 0) break;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd_.get(), POLLIN, deadline)) continue;
    break;
  }
  fd_.reset();
}

}  // namespace engine
