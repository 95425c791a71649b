// The desktop windows, a module of their own (velmo-windows.so, in the
// package velmo-desktop), loaded at run time by velmo and ordwin when a
// display is there. A station without X (a headless Raspberry Pi, a
// server) installs the programs without it and links no X or FLTK
// library; a desktop adds the module and gets the windows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ordwin/compile_chosen_list.h"
#include "velmo/run_ports.h"

namespace ui {

// velmo's window: the list of what the run did, the failure message box,
// and the window system's timers; Run shows it and delivers events until a
// handler ends the process, returning its exit status.
class QuestionWindow : public velmo::FrontEnd, public velmo::RunHost {
 public:
  virtual int Run(velmo::RunEvents& events) = 0;
};

// What the module gives; every entry is set.
struct WindowModule {
  // The build the module came from: one of another build is not used,
  // since the programs and it share these C++ types.
  const char* version;
  // An X display can be opened (DISPLAY set and reachable).
  bool (*display_available)();
  // close_signal_fd: SIGINT, SIGTERM and SIGHUP close the window too.
  std::unique_ptr<QuestionWindow> (*open_question_window)(int close_signal_fd);
  // ordwin's window with its one button; on_click returns true when the
  // program is to end (see ui/compiler_window.h).
  int (*run_compiler_window)(const std::function<bool(int* status)>& on_click, const std::string& note);
  std::unique_ptr<ordwin::OpenFileDialog> (*open_file_dialog)();
  void (*show_message_box)(const std::string& title, const std::string& text);
};

// The module's one exported symbol, looked up by this name.
inline constexpr char WindowModuleEntry[] = "velmo_window_module";
inline constexpr char WindowModuleFile[] = "velmo-windows.so";
// Where the package installs it, relative to the programs' folder's parent.
inline constexpr char WindowModuleFolder[] = "lib/velmo/desktop";

// The module beside the program (a build tree) or in the package's folder;
// nullptr when it is not installed or cannot be used, and *why says which
// (empty when it is simply not installed).
const WindowModule* LoadWindowModule(const std::string& program_folder, const std::string& version,
                                     std::string* why);

}  // namespace ui
