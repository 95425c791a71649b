// Signals received through a descriptor: they are blocked and read from a
// signalfd instead, so they arrive only between handlers, never in the
// middle of one.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <optional>

#include "base/result.h"
#include "base/unique_fd.h"

namespace os {

// The signals that close velmo's run: SIGINT, SIGTERM and SIGHUP.
std::initializer_list<int> CloseSignals();

// Blocks the signals in the calling thread and returns a non-blocking,
// close-on-exec signalfd for them. When the system refuses, the signals are
// unblocked again, so they still end the process.
base::Result<base::UniqueFd> OpenSignalFd(std::initializer_list<int> signals);

// One signal as it arrived: its number and who sent it (the kernel's code:
// SI_USER for kill(2), SI_KERNEL for a terminal's hang-up, ...).
struct ReceivedSignal {
  int number = 0;
  int code = 0;
  pid_t sender = 0;
};

// The next pending signal; nullopt when none is pending.
base::Result<std::optional<ReceivedSignal>> ReadSignal(int signal_fd);

}  // namespace os
