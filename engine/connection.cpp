#include "engine/connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

int MillisecondsUntil(Deadline deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits for the socket to be ready for events; false at the deadline.
bool WaitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MillisecondsUntil(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

int ConnectOne(const addrinfo* ai, Deadline deadline, std::string* error) {
  const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
    *error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!WaitFor(fd, POLLOUT, deadline)) {
    *error = "no answer in time";
    ::close(fd);
    return -1;
  }
  int so_error = 0;
  socklen_t len = sizeof so_error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
  if (so_error != 0) {
    *error = std::strerror(so_error);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const std::string& host, const std::string& port,
                                             std::chrono::milliseconds timeout, std::string* error) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) {
    *error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
    return nullptr;
  }
  std::string last = "no address";
  int fd = -1;
  for (const addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) fd = ConnectOne(ai, deadline, &last);
  ::freeaddrinfo(list);
  if (fd < 0) {
    *error = "cannot connect to " + host + " port " + port + ": " + last;
    return nullptr;
  }
  return std::unique_ptr<Connection>(new Connection(fd));
}

std::unique_ptr<Connection> Connection::Adopt(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<Connection>(new Connection(fd));
}

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

bool Connection::Send(const std::string& frame, std::string* error) {
  if (fd_ < 0) {
    *error = "the link is closed";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitFor(fd_, POLLOUT, deadline)) continue;
      *error = "the engine takes no data (time-out)";
      return false;
    }
    *error = std::string("the link failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int Connection::ReadSome(std::string* error) {
  if (fd_ < 0) {
    *error = "the link is closed";
    return -1;
  }
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)),
                   [this](const FrameHeader& header, const std::string& data, bool truncated) {
                     pending_.push_back(ReceivedFrame{header, data, truncated});
                   });
      return 1;
    }
    if (n == 0) {
      *error = "the engine closed the link";
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    *error = std::string("the link failed: ") + std::strerror(errno);
    return -1;
  }
}

bool Connection::ReadFrame(Deadline deadline, ReceivedFrame* frame, std::string* error) {
  while (pending_.empty()) {
    const int got = ReadSome(error);
    if (got < 0) return false;
    if (got == 0 && !WaitFor(fd_, POLLIN, deadline)) {
      *error = "no answer from the engine in time";
      return false;
    }
  }
  *frame = std::move(pending_.front());
  pending_.pop_front();
  return true;
}

bool Connection::ReadAvailableFrames(const std::function<void(const ReceivedFrame&)>& on_frame,
                                     std::string* error) {
  // A bounded amount per call, so a flooding engine cannot starve the caller.
  bool alive = true;
  for (int reads = 0; reads < 8; ++reads) {
    const int got = ReadSome(error);
    if (got < 0) alive = false;
    if (got <= 0) break;
  }
  while (!pending_.empty()) {
    const ReceivedFrame frame = std::move(pending_.front());
    pending_.pop_front();
    on_frame(frame);
  }
  return alive;
}

bool Connection::PeerGone() const {
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Connection::Close(std::chrono::milliseconds linger) {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + linger;
  char sink[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
    if (n > 0) continue;
    if (n == 0) break;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd_, POLLIN, deadline)) continue;
    break;
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace engine
