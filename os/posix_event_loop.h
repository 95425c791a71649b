// The terminal's event loop for velmo's run: its two delays as repeating
// timers, and the closing signals (SIGINT, SIGTERM, SIGHUP) read from a
// signalfd, each delivered to the run between handlers.
#pragma once

#include <array>
#include <chrono>

#include "velmo/run_ports.h"

namespace os {

class PosixEventLoop : public velmo::RunHost {
 public:
  // signal_fd: a signalfd for the closing signals (os/signal_fd.h), owned
  // by the caller.
  explicit PosixEventLoop(int signal_fd) : signal_fd_(signal_fd) {}
  PosixEventLoop(const PosixEventLoop&) = delete;
  PosixEventLoop& operator=(const PosixEventLoop&) = delete;

  void SetTimerInterval(velmo::RunTimer timer, int milliseconds) override;
  void EndProcess(int status) override;

  // Readable while a closing signal is pending; the front end watches it
  // while it waits for the operator.
  int close_signal_fd() const { return signal_fd_; }

  // Delivers events until a handler ends the process; returns its status.
  // When the system refuses to wait (poll or the signalfd fails) the run
  // cannot go on: one line on standard error, velmo::ExitSystemFailure.
  int Run(velmo::RunEvents& events);

 private:
  using SteadyClock = std::chrono::steady_clock;
  struct Timer {
    std::chrono::milliseconds interval{0};
    SteadyClock::time_point due{};
  };
  std::array<Timer, 2> timers_{};
  int signal_fd_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace os
