/*
 * Opens a listening TCP socket and hands its connections to the poll loop as streams. ListenTcp
 * resolves the address, binds the first result and wraps the socket in a TcpListener. The loop
 * then calls back through the DescriptorWatch when a connection waits, and Accept takes one per
 * call. The watch is held by reference, so it must outlive the listener and its streams.
 */
#include "os/tcp_listener.h"

#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace os {
namespace {

class TcpListener : public env::Listener {
 public:
  TcpListener(base::UniqueFd fd, DescriptorWatch& watch) : fd_(std::move(fd)), watch_(watch) {}
  // Runs before fd_ is closed, so the loop drops the descriptor while its number still belongs to
  // this socket.
  ~TcpListener() override { watch_.Set(fd_.get(), nullptr, nullptr); }

  base::Result<std::unique_ptr<env::Stream>> Accept() override {
    base::UniqueFd fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (fd.valid()) return std::unique_ptr<env::Stream>(std::make_unique<FdStream>(std::move(fd), watch_));
    // None waits now, or the one that waited gave up before it was taken.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED || errno == EPROTO) {
      // An empty pointer is a success without a connection, so callers must test it before use.
      return std::unique_ptr<env::Stream>();
    }
    return base::Error(std::string("cannot take a new connection (") + std::strerror(errno) + ")", base::ErrorKind::Io);
  }
  void Watch(std::function<void()> on_waiting) override { watch_.Set(fd_.get(), std::move(on_waiting), nullptr); }

 private:
  base::UniqueFd fd_;
  DescriptorWatch& watch_;
};

}  // namespace

base::Result<std::unique_ptr<env::Listener>> ListenTcp(const std::string& address, int port, DescriptorWatch& watch) {
  const std::string where = address + " port " + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (const int looked_up = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &list);
      looked_up != 0 || !list) {
    return base::Error(where + ": no address of this computer (" + ::gai_strerror(looked_up) + ")",
                       base::ErrorKind::NotFound);
  }
  base::UniqueFd fd(::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int on = 1;
  // The chain stops at the first step that fails, so errno tells of that step. SO_REUSEADDR lets a
  // restart bind while old connections linger in TIME_WAIT.
  const bool bound = fd.valid() && ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                     ::bind(fd.get(), list->ai_addr, list->ai_addrlen) == 0 && ::listen(fd.get(), 64) == 0;
  // Saved at once, since freeaddrinfo may change errno.
  const int error = errno;
  ::freeaddrinfo(list);
  if (!bound) {
    const char* hint = error == EADDRINUSE      ? " (the port is taken)"
                       : error == EADDRNOTAVAIL ? " (the address is not this computer's)"
                                                : "";
    return base::Error(where + ": " + std::strerror(error) + hint, base::ErrorKind::Io);
  }
  return std::unique_ptr<env::Listener>(std::make_unique<TcpListener>(std::move(fd), watch));
}

std::uint64_t DescriptorLimit() {
  rlimit limit{};
  // Unknown: none to spare.
  return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
}

}  // namespace os
