/*
 * Runs the program's timers and closing signals on one thread, with a single poll call as the only
 * place it sleeps. Handlers are called from Run and steer it through SetTimerInterval and
 * EndProcess, which only change fields that the loop reads again. A handler that ends the process
 * therefore returns normally first.
 */
#include "platform/posix_event_loop.h"

#include "platform/close_signals.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

PosixEventLoop::PosixEventLoop() : signal_fd_(OpenCloseSignalFd()) {}

PosixEventLoop::~PosixEventLoop() {
  if (signal_fd_ >= 0) ::close(signal_fd_);
}

void PosixEventLoop::SetTimerInterval(server::RunTimer timer, int milliseconds) {
  Timer& t = timers_[static_cast<std::size_t>(timer)];
  t.interval = std::chrono::milliseconds(milliseconds);
  t.due = Clock::now() + t.interval;
}

void PosixEventLoop::EndProcess(int status) {
  ended_ = true;
  status_ = status;
}

int PosixEventLoop::Run(server::RunEvents& events) {
  while (!ended_) {
    // Sleep until the nearest running timer is due; an interval of 0 is stopped.
    int timeout = -1;
    const auto now = Clock::now();
    for (const Timer& t : timers_) {
      if (t.interval.count() <= 0) continue;
      // Rounded up: 0.4 ms cut to 0 would make poll return at once, over and over, until the timer
      // was due.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(t.due - now).count();
      const int ms = static_cast<int>(std::clamp<long long>(wait, 0, 1 << 30));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    pollfd p{signal_fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, timeout);
    if (n < 0 && errno != EINTR) return 1;
    if (n > 0) {
      signalfd_siginfo info{};
      if (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        // SIGTERM, number 15, gives 143.
        events.OnClose(128 + static_cast<int>(info.ssi_signo));
      }
      continue;
    }
    for (std::size_t i = 0; i < timers_.size() && !ended_; ++i) {
      Timer& t = timers_[i];
      if (t.interval.count() <= 0 || Clock::now() < t.due) continue;
      // Advanced from the due time, not from now, so delays do not add up; done before the
      // handler, whose own SetTimerInterval then stands.
      t.due += t.interval;
      events.OnTimer(static_cast<server::RunTimer>(i));
    }
  }
  return status_;
}

}  // namespace platform
