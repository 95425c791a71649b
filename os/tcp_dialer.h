// A TCP connection made without stopping the loop: the name is looked up
// in a thread of its own (a name server that never answers holds that
// thread, never the loop), then each address is tried with a non-blocking
// connect, all within one time limit. A numeric address needs no lookup.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/tcp_stream.h"
#include "env/env.h"
#include "os/fd_stream.h"

namespace os {

using base::SocketAddress;

// Looks a host and port up; may wait as long as the name service does.
using NameLookup =
    std::function<base::Result<std::vector<SocketAddress>>(const std::string& host, const std::string& port)>;
// getaddrinfo(3), for stream sockets of any family.
inline base::Result<std::vector<SocketAddress>> SystemNameLookup(const std::string& host, const std::string& port) {
  return base::ResolveTcp(host, port);
}

// Hands work from another thread to the loop: Post queues it and wakes
// the loop, which runs it.
class LoopMailbox {
 public:
  virtual ~LoopMailbox() = default;
  virtual void Post(std::function<void()> work) = 0;
};

// The most lookups under way at once; a further attempt fails at once
// (the name service is not answering anyway).
inline constexpr int MaxLookupsUnderWay = 4;

// Starts a connection; `done` runs from the loop once, unless the returned
// attempt is dropped first.
std::unique_ptr<env::Attempt> DialTcp(const std::string& host, const std::string& port, env::Duration timeout,
                                      env::Env::Connected done, env::Env& env, DescriptorWatch& watch,
                                      std::shared_ptr<LoopMailbox> mailbox, const NameLookup& lookup);

}  // namespace os
