/*
 * Turns signals into data that an event loop can poll for: OpenSignalFd blocks them and opens the
 * descriptor, and ReadSignal takes one signal per call without waiting.
 */
#include "os/signal_fd.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/retry.h"

namespace os {

std::initializer_list<int> CloseSignals() {
  // Static, so that the array behind the list outlives the call; an initializer_list does not own
  // its elements.
  static constexpr std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP};
  return signals;
}

base::Result<base::UniqueFd> OpenSignalFd(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  // Blocking comes first: an unblocked signal would take its normal action instead of waiting to
  // be read.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return base::Error::FromErrno("signals", "cannot block them", errno);
  base::UniqueFd fd(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!fd.valid()) {
    // Saved because sigprocmask may overwrite errno.
    const int err = errno;
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return base::Error::FromErrno("signals", "cannot receive them", err);
  }
  return fd;
}

base::Result<std::optional<ReceivedSignal>> ReadSignal(int signal_fd) {
  signalfd_siginfo info{};
  const ssize_t got = base::RetryOnInterrupt([&] { return ::read(signal_fd, &info, sizeof info); });
  if (got == static_cast<ssize_t>(sizeof info)) {
    return std::optional<ReceivedSignal>(
        ReceivedSignal{static_cast<int>(info.ssi_signo), info.ssi_code, static_cast<pid_t>(info.ssi_pid)});
  }
  if (got < 0 && errno == EAGAIN) return std::optional<ReceivedSignal>();
  // A short read sets no errno, so it is reported as EIO.
  return base::Error::FromErrno("signals", "cannot read them", got < 0 ? errno : EIO);
}

}  // namespace os
