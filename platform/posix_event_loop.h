// The terminal's stand-in for a window's event loop: two repeating timers
// and the signals that stand for closing the window (SIGINT, SIGTERM, SIGHUP).
#pragma once

#include <array>
#include <chrono>

#include "server/run_ports.h"

namespace platform {

class PosixEventLoop : public server::RunHost {
 public:
  // Takes over the closing signals (see close_signals.h).
  PosixEventLoop();
  ~PosixEventLoop() override;
  PosixEventLoop(const PosixEventLoop&) = delete;
  PosixEventLoop& operator=(const PosixEventLoop&) = delete;

  void SetTimerInterval(server::RunTimer timer, int milliseconds) override;
  void EndProcess(int status) override;

  // Readable while a closing signal is pending; the front end watches it
  // while it waits for the operator.
  int close_signal_fd() const { return signal_fd_; }

  // Delivers events until a handler ends the process; returns its status.
  int Run(server::RunEvents& events);

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    std::chrono::milliseconds interval{0};
    Clock::time_point due{};
  };
  std::array<Timer, 2> timers_{};
  int signal_fd_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace platform
