// TCP streams with every step bounded in time: connecting to a host by name
// or address (IPv4 or IPv6), and writing all of a buffer. The sockets are
// non-blocking and close on exec; callers wait for input with poll.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"

namespace base {

// A socket connected to host port within timeout, trying each address the
// name resolves to. The error names host and port and says why.
Result<UniqueFd> ConnectTcp(const std::string& host, const std::string& port, std::chrono::milliseconds timeout);

// One address a host name resolved to: what socket(2) and connect(2) take.
struct SocketAddress {
  int family = 0, type = 0, protocol = 0;
  std::vector<unsigned char> bytes;  // the sockaddr
};

// getaddrinfo(3) for stream sockets of any family; may wait as long as the
// name service does, unless numeric_only (then host must be an address, and
// nothing is asked of the name service). The error names host.
Result<std::vector<SocketAddress>> ResolveTcp(const std::string& host, const std::string& port,
                                              bool numeric_only = false);

// A connection made without waiting for it, for a loop that must go on
// meanwhile: it starts connecting to the first address; Poll, called again
// and again, tries each address in turn.
class TcpConnect {
 public:
  // Resolves the name first (ResolveTcp waits for the name service).
  static Result<TcpConnect> Start(const std::string& host, const std::string& port);
  // To addresses resolved already; host and port name them in errors.
  static TcpConnect To(const std::string& host, const std::string& port, std::vector<SocketAddress> addresses);
  // nullopt while a connection is under way; then the connected socket, or
  // the error (naming host and port) once every address failed.
  std::optional<Result<UniqueFd>> Poll();
  // The socket being connected, to wait on for POLLOUT.
  int fd() const { return fd_.get(); }

 private:
  TcpConnect() = default;
  // Starts on the next address; false when none is left.
  bool Next();

  std::string host_, port_;
  std::vector<SocketAddress> addresses_;
  std::size_t next_ = 0;
  UniqueFd fd_;
  std::string last_error_ = "no address";
};

// Writes all of bytes, waiting for room at most timeout; the error says why
// (the peer takes nothing, the link failed).
Status SendAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

// Waits until fd is ready for events (POLLIN, POLLOUT) or the time passes;
// whether it is ready.
bool WaitForSocket(int fd, short events, std::chrono::milliseconds timeout);

}  // namespace base
