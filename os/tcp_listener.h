// env::Listener on a listening TCP socket, watched by the PosixEnv's poll
// loop: each connection taken is a non-blocking, close-on-exec FdStream.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "env/env.h"
#include "os/fd_stream.h"

namespace os {

// Listens on address (numeric, or a name of this computer) and port; the
// error names them and says why.
base::Result<std::unique_ptr<env::Listener>> ListenTcp(const std::string& address, int port, DescriptorWatch& watch);

// How many descriptors this process may hold (RLIMIT_NOFILE's soft limit).
std::uint64_t DescriptorLimit();

}  // namespace os
