// ordwin's window on a desktop: `Form1` with the one button `Command1`, and
// the open-file dialog `FileBrowser`.
#pragma once

#include <functional>

#include "compiler/command1_click.h"

namespace platform {

// The open-file dialog of the window system (FLTK's file chooser).
class WindowFileBrowser : public compiler::FileBrowser {
 public:
  void ShowOpen() override;
};

// Shows the window; each click of the button calls on_click, which returns
// true when the program is to end. Returns when it ends or the window is
// closed: the exit status on_click set, 0 when the window was closed.
int RunCompilerWindow(const std::function<bool(int* status)>& on_click);

}  // namespace platform
