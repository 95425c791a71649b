#include "engine/connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/retry.h"

namespace engine {
namespace {

int MillisecondsUntil(Deadline deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits for the socket to be ready for events; false at the deadline.
bool WaitFor(int fd, short events, Deadline deadline) {
  pollfd p{fd, events, 0};
  return base::RetryOnInterrupt([&] { return ::poll(&p, 1, MillisecondsUntil(deadline)); }) > 0;
}

// A connected socket to one address; the error is the reason alone.
base::Result<base::UniqueFd> ConnectOne(const addrinfo* ai, Deadline deadline) {
  base::UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol));
  if (!fd.valid()) return base::Error(std::strerror(errno));
  if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
    return base::Error(std::strerror(errno));
  }
  if (!WaitFor(fd.get(), POLLOUT, deadline)) return base::Error("no answer in time");
  int so_error = 0;
  socklen_t len = sizeof so_error;
  ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &so_error, &len);
  if (so_error != 0) return base::Error(std::strerror(so_error));
  return fd;
}

}  // namespace

base::Result<std::unique_ptr<Connection>> Connection::Open(const std::string& host, const std::string& port,
                                                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) return base::Error("cannot resolve " + host + ": " + ::gai_strerror(rc));
  base::Result<base::UniqueFd> connected = base::Error("no address");
  for (const addrinfo* ai = list; ai && !connected; ai = ai->ai_next) connected = ConnectOne(ai, deadline);
  ::freeaddrinfo(list);
  if (!connected) return base::Error("cannot connect to " + host + " port " + port + ": " + connected.error().message());
  return std::unique_ptr<Connection>(new Connection(std::move(*connected)));
}

std::unique_ptr<Connection> Connection::Adopt(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<Connection>(new Connection(base::UniqueFd(fd)));
}

Connection::~Connection() = default;

base::Status Connection::Send(const std::string& frame) {
  if (!fd_.valid()) return base::Error("the link is closed");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = base::RetryOnInterrupt(
        [&] { return ::send(fd_.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL); });
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitFor(fd_.get(), POLLOUT, deadline)) continue;
      return base::Error("the engine takes no data (time-out)");
    }
    return base::Error(std::string("the link failed: ") + std::strerror(errno));
  }
  return base::Ok();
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
      return true;
    }
    if (n == 0) return base::Error("the engine closed the link");
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    return base::Error(std::string("the link failed: ") + std::strerror(errno));
  }
}

base::Result<ReceivedFrame> Connection::ReadFrame(Deadline deadline) {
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
  for (int reads = 0; reads < 8; ++reads) {
    const auto got = ReadSome();
    if (!got) alive = got.error();
    if (!got || !*got) break;
  }
  while (!pending_.empty()) {
    const ReceivedFrame frame = std::move(pending_.front());
    pending_.pop_front();
    on_frame(frame);
  }
  return alive;
}

bool Connection::PeerGone() const {
  if (!fd_.valid()) return true;
  pollfd p{fd_.get(), POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Connection::Close(std::chrono::milliseconds linger) {
  if (!fd_.valid()) return;
  ::shutdown(fd_.get(), SHUT_WR);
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
