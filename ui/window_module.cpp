// The module's table: what velmo and ordwin call of the desktop windows.
#include "ui/window_module.h"

#include "ui/compiler_window.h"
#include "ui/display.h"
#include "ui/message_box.h"
#include "ui/window_front_end.h"

namespace {

std::unique_ptr<ui::QuestionWindow> OpenQuestionWindow(int close_signal_fd) {
  return std::make_unique<ui::WindowFrontEnd>(close_signal_fd);
}

std::unique_ptr<ordwin::OpenFileDialog> OpenFileDialog() { return std::make_unique<ui::FltkOpenFileDialog>(); }

// A pointer to this function carries no default argument, so callers through the table pass note
// themselves.
int RunCompilerWindow(const std::function<bool(int* status)>& on_click, const std::string& note) {
  return ui::RunCompilerWindow(on_click, note);
}

// Filled by position: the order must match WindowModule's fields.
const ui::WindowModule kWindows{VELMO_VERSION, ui::DisplayAvailable, OpenQuestionWindow, RunCompilerWindow,
                                OpenFileDialog, ui::ShowMessageBox};

}  // namespace

// C linkage keeps the name unmangled, so the loader's dlsym finds it under the text in
// WindowModuleEntry.
extern "C" __attribute__((visibility("default"))) const ui::WindowModule* velmo_window_module() { return &kWindows; }
