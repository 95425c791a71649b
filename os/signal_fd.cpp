#include "os/signal_fd.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

std::initializer_list<int> CloseSignals() {
  static constexpr std::initializer_list<int> signals = {SIGINT, SIGTERM, SIGHUP};
  return signals;
}

int OpenSignalFd(std::initializer_list<int> signals, std::string* error) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signals) sigaddset(&set, s);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
    *error = std::string("cannot block signals: ") + std::strerror(errno);
    return -1;
  }
  const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) {
    *error = std::string("cannot receive signals: ") + std::strerror(errno);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return -1;
  }
  return fd;
}

int ReadSignal(int signal_fd) {
  for (;;) {
    signalfd_siginfo info{};
    const ssize_t got = ::read(signal_fd, &info, sizeof info);
    if (got == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return 0;
    return -1;
  }
}

}  // namespace os
