// velmo's window on a desktop: `Form1` with its list `List1`, the failure
// message box, and the window system's timers. Closing the window (its close
// box, or Escape) is `Form_Unload`.
#pragma once

#include <memory>
#include <string>

#include "server/run_ports.h"

class Fl_Double_Window;
class Fl_Browser;

namespace platform {

// Exit status when the window was closed before the run completed.
inline constexpr int ExitWindowClosed = 3;

class WindowFrontEnd : public server::FrontEnd, public server::RunHost {
 public:
  // close_signal_fd: SIGINT, SIGTERM and SIGHUP close the window too.
  WindowFrontEnd(int close_signal_fd);
  ~WindowFrontEnd() override;

  void AddListEntry(const std::string& entry) override;
  void ShowEngineFailure() override;
  void ShowRunError(const std::string& message) override;
  void SetTimerInterval(server::RunTimer timer, int milliseconds) override;
  void EndProcess(int status) override;

  // Shows the window and delivers events until a handler ends the process.
  int Run(server::RunEvents& events);

 private:
  static void OnTimeout(void* data);
  struct TimerSlot {
    WindowFrontEnd* owner;
    server::RunTimer timer;
    double interval = 0;
  };

  std::unique_ptr<Fl_Double_Window> form_;
  Fl_Browser* list_ = nullptr;
  TimerSlot timers_[2];
  server::RunEvents* events_ = nullptr;
  int close_signal_fd_;
  bool ended_ = false;
  int status_ = 0;
};

// Whether a window can be opened: an X display is named and answers.
bool DisplayAvailable();

}  // namespace platform
