/*
 * Resolves a host, connects to its addresses in turn without blocking, and sends whole buffers
 * within a time limit. TcpConnect::Start or To fills the address list and Next starts one attempt;
 * Poll checks that attempt and calls Next when it failed, until a socket is connected or the list
 * is used up. ConnectTcp drives the same object in a loop, sleeping in WaitForSocket between
 * polls, and SendAll waits there too when the socket takes no more.
 */
#include "base/tcp_stream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/retry.h"

namespace base {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

std::chrono::milliseconds Until(Deadline deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

}  // namespace

bool WaitForSocket(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  // poll takes a negative time-out as no limit, so the value is held at 0 or more; the upper
  // bound, about 12 days, keeps it within int.
  const int ms = static_cast<int>(std::clamp<long long>(timeout.count(), 0, 1 << 30));
  // An error or hang-up counts as ready too, so callers must find out from the socket what
  // happened.
  return RetryOnInterrupt([&] { return ::poll(&p, 1, ms); }) > 0;
}

Result<UniqueFd> ConnectTcp(const std::string& host, const std::string& port, std::chrono::milliseconds timeout) {
  // Set before the name is resolved, so time spent there is taken from the time to connect.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto connect = TcpConnect::Start(host, port);
  if (!connect) return connect.error();
  for (;;) {
    if (auto done = connect->Poll()) return std::move(*done);
    if (!WaitForSocket(connect->fd(), POLLOUT, Until(deadline))) {
      return Error("cannot connect to " + host + " port " + port + ": no answer in time");
    }
  }
}

Result<std::vector<SocketAddress>> ResolveTcp(const std::string& host, const std::string& port, bool numeric_only) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = numeric_only ? AI_NUMERICHOST | AI_NUMERICSERV : 0;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) return Error("cannot resolve " + host + ": " + ::gai_strerror(rc));
  std::vector<SocketAddress> addresses;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(ai->ai_addr);
    // Copies the bytes, since freeaddrinfo releases the list they lie in.
    addresses.push_back({ai->ai_family, ai->ai_socktype, ai->ai_protocol, {bytes, bytes + ai->ai_addrlen}});
  }
  ::freeaddrinfo(list);
  return addresses;
}

Result<TcpConnect> TcpConnect::Start(const std::string& host, const std::string& port) {
  auto addresses = ResolveTcp(host, port);
  if (!addresses) return addresses.error();
  return To(host, port, std::move(*addresses));
}

TcpConnect TcpConnect::To(const std::string& host, const std::string& port, std::vector<SocketAddress> addresses) {
  TcpConnect connect;
  connect.host_ = host;
  connect.port_ = port;
  connect.addresses_ = std::move(addresses);
  // A failure of every address is not lost here: fd_ stays invalid and the first Poll returns the
  // last error.
  connect.Next();
  return connect;
}

bool TcpConnect::Next() {
  fd_.reset();
  while (next_ < addresses_.size()) {
    const SocketAddress& a = addresses_[next_++];
    UniqueFd fd(::socket(a.family, a.type | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol));
    if (!fd.valid()) {
      last_error_ = std::strerror(errno);
      continue;
    }
    // EINPROGRESS means the attempt is under way; an immediate 0 is handled alike, as Poll then
    // finds the socket writable.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(a.bytes.data()), static_cast<socklen_t>(a.bytes.size())) !=
            0 &&
        errno != EINPROGRESS) {
      last_error_ = std::strerror(errno);
      continue;
    }
    fd_ = std::move(fd);
    return true;
  }
  return false;
}

std::optional<Result<UniqueFd>> TcpConnect::Poll() {
  while (fd_.valid()) {
    if (!WaitForSocket(fd_.get(), POLLOUT, std::chrono::milliseconds(0))) return std::nullopt;
    // Writable means only that the attempt has ended; SO_ERROR is 0 if it succeeded and otherwise
    // says why not.
    int so_error = 0;
    socklen_t len = sizeof so_error;
    ::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &so_error, &len);
    if (so_error == 0) return Result<UniqueFd>(std::move(fd_));
    last_error_ = std::strerror(so_error);
    Next();
  }
  return Result<UniqueFd>(Error("cannot connect to " + host_ + " port " + port_ + ": " + last_error_));
}

Status SendAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would by default end
    // the program.
    const ssize_t n =
        RetryOnInterrupt([&] { return ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL); });
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitForSocket(fd, POLLOUT, Until(deadline))) continue;
      // Part of bytes may have gone out by now, and the error does not say how much.
      return Error("the peer takes no data (time-out)");
    }
    return Error(std::string("the link failed: ") + std::strerror(errno));
  }
  return Ok();
}

}  // namespace base
