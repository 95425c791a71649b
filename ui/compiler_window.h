// ordwin's window on a desktop: a small fixed window with the one button
// that compiles a station list, and FLTK's file chooser as the open-file dialog.
#pragma once

#include <functional>
#include <string>

#include "ordwin/compile_chosen_list.h"

namespace ui {

// The open-file dialog of the window system (FLTK's file chooser).
class FltkOpenFileDialog : public ordwin::OpenFileDialog {
 public:
  void Show() override;
};

// Shows the window; each click of the button calls on_click, which returns
// true when the program is to end. Returns when it ends or the window is
// closed: the exit status on_click set, 0 when the window was closed. A
// note (UTF-8), when not empty, is shown under the button.
int RunCompilerWindow(const std::function<bool(int* status)>& on_click, const std::string& note = "");

}  // namespace ui
