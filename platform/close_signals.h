// SIGINT, SIGTERM and SIGHUP stand for closing velmo's window. They are
// blocked and received through a descriptor instead, so they arrive only
// between handlers, never in the middle of one.
#pragma once

namespace platform {

// Blocks the signals in the calling thread; returns a signalfd for them.
int OpenCloseSignalFd();

}  // namespace platform
