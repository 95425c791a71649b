/*
 * Each pass sleeps in poll until a closing signal arrives or the nearest timer is due, then calls
 * the handlers for one or the other. Handlers steer the loop from inside their calls through
 * SetTimerInterval and EndProcess; the latter only sets a flag, which is tested before the next
 * handler runs.
 */
#include "os/posix_event_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/signal_fd.h"
#include "velmo/exit_status.h"

namespace os {

void PosixEventLoop::SetTimerInterval(velmo::RunTimer timer, int milliseconds) {
  Timer& t = timers_[static_cast<std::size_t>(timer)];
  t.interval = std::chrono::milliseconds(milliseconds);
  t.due = SteadyClock::now() + t.interval;
}

void PosixEventLoop::EndProcess(int status) {
  ended_ = true;
  status_ = status;
}

int PosixEventLoop::Run(velmo::RunEvents& events) {
  while (!ended_) {
    // Sleep until the nearest running timer is due; an interval of 0 is stopped.
    int timeout = -1;
    const auto now = SteadyClock::now();
    for (const Timer& t : timers_) {
      if (t.interval.count() <= 0) continue;
      // Rounded up: with 0.4 ms left, rounding down would give poll a timeout of 0 and spin until
      // the timer is due.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(t.due - now).count();
      const int ms = static_cast<int>(std::clamp<long long>(wait, 0, 1 << 30));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    pollfd p{signal_fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, timeout);
    if (n < 0 && errno != EINTR) {
      std::fprintf(stderr, "velmo: cannot wait for events: %s\n", std::strerror(errno));
      return velmo::ExitSystemFailure;
    }
    if (n > 0) {
      const auto received = ReadSignal(signal_fd_);
      if (!received) {
        std::fprintf(stderr, "velmo: %s\n", received.error().message().c_str());
        return velmo::ExitSystemFailure;
      }
      if (*received) events.OnClose(velmo::ExitForSignal((*received)->number));
      continue;
    }
    for (std::size_t i = 0; i < timers_.size() && !ended_; ++i) {
      Timer& t = timers_[i];
      if (t.interval.count() <= 0 || SteadyClock::now() < t.due) continue;
      // Moved on before the handler runs, so a SetTimerInterval made inside it stands. Counting
      // from the old due time avoids drift: due at 1000 ms, interval 500, served at 1030, it is
      // next due at 1500.
      t.due += t.interval;
      events.OnTimer(static_cast<velmo::RunTimer>(i));
    }
  }
  return status_;
}

}  // namespace os
