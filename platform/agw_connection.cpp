/*
 * Wraps one non-blocking stream socket so that callers can use it as if it blocked, but with a
 * deadline. The send and read loops try the system call first and go to WaitFor only when the
 * socket has nothing to give or take. ReadFrame builds on ReadExactly and suits a caller that
 * waits for an answer, while ReadAvailable hands raw bytes to a caller with its own poll loop.
 * Close sets fd_ to -1, which marks the link as closed.
 */
#include "platform/agw_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace agw {
namespace {

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A deadline already past gives 0, a check without waiting; a negative value would make poll
  // wait for ever. The upper bound, about 12 days, keeps the count within an int.
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits for the socket to be ready for events; false at the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The time left is worked out anew on each turn, so interrupting signals do not lengthen the
    // wait. A positive result may also mean an error or hang-up, which the caller's next socket
    // call brings out.
    const int n = ::poll(&p, 1, MillisecondsUntil(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

int ConnectOne(const addrinfo* ai, Clock::time_point deadline, std::string* error) {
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
  // A socket becomes writable when the connect has finished, whether it worked or not; SO_ERROR
  // tells which.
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
  // The addresses share this one deadline. If the first uses it up, the later ones get only a
  // check without waiting.
  const auto deadline = Clock::now() + timeout;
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

// The read and send loops depend on EAGAIN to reach WaitFor, so a socket taken over must be made
// non-blocking too.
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
  // The three seconds cover the whole frame, not each piece. After a false return part of the
  // frame may have gone out, so another frame on the same link would start in the middle of it.
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    // MSG_NOSIGNAL turns a write to a closed link into an error return instead of a SIGPIPE.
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

// Bytes read before a failure are not put back. After false the stream may stand inside a frame,
// and the next ReadFrame would take data for a header.
bool Connection::ReadExactly(char* out, std::size_t size, Clock::time_point deadline, std::string* error) {
  while (size > 0) {
    const ssize_t n = ::recv(fd_, out, size, 0);
    if (n > 0) {
      out += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      *error = "the engine closed the link";
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitFor(fd_, POLLIN, deadline)) continue;
      *error = "no answer from the engine in time";
      return false;
    }
    *error = std::string("the link failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool Connection::ReadFrame(Clock::time_point deadline, std::size_t keep_bytes, FrameHeader* header,
                           std::string* data, std::string* error) {
  if (fd_ < 0) {
    *error = "the link is closed";
    return false;
  }
  std::array<char, HeaderSize> head;
  if (!ReadExactly(head.data(), head.size(), deadline, error)) return false;
  *header = DecodeHeader(head);
  data->clear();
  std::size_t left = header->data_len;
  char chunk[4096];
  while (left > 0) {
    const std::size_t take = std::min(left, sizeof chunk);
    if (!ReadExactly(chunk, take, deadline, error)) return false;
    // Data past keep_bytes must still be read, so that the next header is found in its place. With
    // data_len 10000 and keep_bytes 5000 the pieces are 4096, 4096 and 1808 bytes, of which 4096,
    // 904 and 0 are kept.
    if (data->size() < keep_bytes) data->append(chunk, std::min(take, keep_bytes - data->size()));
    left -= take;
  }
  return true;
}

bool Connection::PeerGone() const {
  if (fd_ < 0) return true;
  // A zero time-out asks without waiting, and no data is consumed.
  pollfd p{fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool Connection::ReadAvailable(std::string* out, std::string* error) {
  out->clear();
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      out->append(chunk, static_cast<std::size_t>(n));
      // Stopping at 64 KiB keeps a fast sender from holding the caller; the rest stays in the
      // socket for the next call. True with an empty out means that nothing has arrived.
      if (out->size() >= (1 << 16)) return true;
      continue;
    }
    if (n == 0) {
      *error = "the engine closed the link";
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    *error = std::string("the link failed: ") + std::strerror(errno);
    return false;
  }
}

void Connection::Close(std::chrono::milliseconds linger) {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  const auto deadline = Clock::now() + linger;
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
  // Send and ReadFrame now refuse, PeerGone gives true, and the destructor does not close the
  // number a second time.
  fd_ = -1;
}

}  // namespace agw
