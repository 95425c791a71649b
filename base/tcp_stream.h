// TCP streams with every step bounded in time: connecting to a host by name
// or address (IPv4 or IPv6), and writing all of a buffer. The sockets are
// non-blocking and close on exec; callers wait for input with poll.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"

namespace base {

// A socket connected to host port within timeout, trying each address the
// name resolves to. The error names host and port and says why.
Result<UniqueFd> ConnectTcp(const std::string& host, const std::string& port, std::chrono::milliseconds timeout);

// Writes all of bytes, waiting for room at most timeout; the error says why
// (the peer takes nothing, the link failed).
Status SendAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

// Waits until fd is ready for events (POLLIN, POLLOUT) or the time passes;
// whether it is ready.
bool WaitForSocket(int fd, short events, std::chrono::milliseconds timeout);

}  // namespace base
