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

// A connection made without waiting for it, for a loop that must go on
// meanwhile: Start resolves the name (getaddrinfo waits, but a name service
// answers or fails quickly) and starts connecting to the first address;
// Poll, called again and again, tries each address in turn.
class TcpConnect {
 public:
  static Result<TcpConnect> Start(const std::string& host, const std::string& port);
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
  struct Address {
    int family, type, protocol;
    std::vector<unsigned char> bytes;
  };
  std::vector<Address> addresses_;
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
