/*
 * Turns the closing signals into something a poll loop can read, throwing if either step fails.
 */
#include "platform/close_signals.h"

#include <signal.h>
#include <sys/signalfd.h>

#include <stdexcept>

namespace platform {

int OpenCloseSignalFd() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  // Blocked before the descriptor exists, since an unblocked signal would still take its normal
  // action.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::runtime_error("cannot block signals");
  const int fd = signalfd(-1, &set, SFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot receive signals");
  return fd;
}

}  // namespace platform
