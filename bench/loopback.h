// Loopback sockets for the benchmarks that play velmod's peers: a listener
// on a port the system picks, a connection, a whole send, a page fetched
// over HTTP, once or again and again.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace bench_support {

// Port 0 in the zeroed address asks the system to choose, and getsockname then reads the choice.
// Returns -1 with *port untouched when bind or listen fails; otherwise the caller closes the
// descriptor.
inline int Listen(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) return -1;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  *port = ntohs(a.sin_port);
  return fd;
}

// Closes the listener again so that another program can bind the number.
inline int FreePort() {
  int port = 0;
  ::close(Listen(&port));
  return port;
}

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
// false instead of SIGPIPE.
inline bool SendAll(int fd, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// A connection to 127.0.0.1:port; -1 when it is refused.
inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

inline std::string Fetch(int port, const std::string& path) {
  const int fd = ConnectLoopback(port);
  std::string reply;
  if (fd >= 0 && SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")) {
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, static_cast<std::size_t>(n));
  }
  if (fd >= 0) ::close(fd);
  return reply;
}

// Asks for path again as soon as each answer is in, on one kept
// connection, until stop is set or the server closes it.
template <typename Stop>
inline void ReadPageAgainAndAgain(int port, const std::string& path, const Stop& stop) {
  const int fd = ConnectLoopback(port);
  std::string in;
  char chunk[65536];
  const auto more = [&] {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) in.append(chunk, static_cast<std::size_t>(n));
    return n > 0;
  };
  while (fd >= 0 && !stop() && SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n")) {
    std::size_t head = 0;
    while ((head = in.find("\r\n\r\n")) == std::string::npos && more()) {
    }
    const auto length = in.find("Content-Length: ");
    if (head == std::string::npos || length == std::string::npos) break;
    const std::size_t whole = head + 4 + std::stoul(in.substr(length + 16));
    while (in.size() < whole && more()) {
    }
    if (in.size() < whole) break;
    in.erase(0, whole);
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace bench_support
