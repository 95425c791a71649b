// Signals received through a descriptor: they are blocked and read from a
// signalfd instead, so they arrive only between handlers, never in the
// middle of one.
#pragma once

#include <initializer_list>
#include <string>

namespace os {

// The signals that close velmo's run: SIGINT, SIGTERM and SIGHUP.
std::initializer_list<int> CloseSignals();

// Blocks the signals in the calling thread and returns a non-blocking
// signalfd for them. -1 with *error set when the system refuses; the signals
// are then unblocked again, so they still end the process.
int OpenSignalFd(std::initializer_list<int> signals, std::string* error);

// The signal number read from the descriptor, 0 when none is pending, -1 when
// the descriptor failed.
int ReadSignal(int signal_fd);

}  // namespace os
