// velmo's window on a desktop: the list of what the run did, the failure
// message box, and the window system's timers. Closing the window (its close
// box, or Escape) closes the run.
#pragma once

#include <memory>
#include <string>

#include "ui/window_module.h"

class Fl_Double_Window;
class Fl_Browser;

namespace ui {

class WindowFrontEnd : public QuestionWindow {
 public:
  // close_signal_fd: SIGINT, SIGTERM and SIGHUP close the window too.
  WindowFrontEnd(int close_signal_fd);
  ~WindowFrontEnd() override;

  void AddListEntry(const std::string& entry) override;
  void ShowEngineFailure() override;
  void ShowRunError(const std::string& message) override;
  void SetTimerInterval(velmo::RunTimer timer, int milliseconds) override;
  void EndProcess(int status) override;

  // Shows the window and delivers events until a handler ends the process.
  int Run(velmo::RunEvents& events) override;

 private:
  static void OnTimeout(void* data);
  struct TimerSlot {
    WindowFrontEnd* owner;
    velmo::RunTimer timer;
    double interval = 0;
  };

  std::unique_ptr<Fl_Double_Window> window_;
  Fl_Browser* list_ = nullptr;
  TimerSlot timers_[2];
  velmo::RunEvents* events_ = nullptr;
  int close_signal_fd_;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace ui
