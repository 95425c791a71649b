#include "ui/compiler_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_draw.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "ui/twips.h"

namespace ui {
namespace {

constexpr char kCaption[] = "Kelvarn / Ravono - QTH Text Compiler.";

// A fixed dialog-style window: close box only, no minimise or maximise box,
// no task-bar button. FLTK has no words for these, so the window manager is
// told directly through the usual hints.
void MarkAsDialog(Fl_Window& window) {
  ::Display* display = fl_display;
  const ::Window xid = fl_xid(&window);
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, xid, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom skip[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                       XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
  XChangeProperty(display, xid, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(skip), 2);
  // Motif hints: functions move and close; decorations border, title, menu.
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints = {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&hints), 5);
}

bool IsFile(const char* path) {
  struct stat st {};
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The desktop's own dialog (GTK's, through FLTK), asking again until an
// existing file is picked when one must be. false when it cannot be shown.
bool ShowDesktopDialog(const std::string& title, const std::string& folder, bool file_must_exist,
                       std::string* picked_path) {
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title(title.c_str());
  chooser.directory(folder.c_str());
  for (;;) {
    const int shown = chooser.show();
    if (shown < 0) return false;
    if (shown == 1) return true;  // cancelled
    const char* picked = chooser.filename();
    if (picked && *picked && (!file_must_exist || IsFile(picked))) {
      *picked_path = picked;
      return true;
    }
  }
}

// FLTK's own dialog.
void ShowFltkDialog(const std::string& title, const std::string& folder, bool file_must_exist,
                    std::string* picked_path) {
  Fl_File_Chooser chooser(folder.c_str(), "*", Fl_File_Chooser::SINGLE, title.c_str());
  chooser.preview(0);
  chooser.show();
  for (;;) {
    while (chooser.shown()) Fl::wait();
    const char* picked = chooser.count() > 0 ? chooser.value() : nullptr;
    // Only a file that exists is taken; anything else asks again.
    if (!picked || !file_must_exist || IsFile(picked)) {
      if (picked) *picked_path = picked;
      return;
    }
    chooser.show();
  }
}

}  // namespace

void FltkOpenFileDialog::Show() {
  picked_path.clear();
  char* cwd = ::getcwd(nullptr, 0);  // the dialog may change it; the program's stays
  // The desktop's dialog where the desktop has one and FLTK may use it (the
  // FLTK option FNFCUsesGTK), FLTK's own otherwise.
  if (!Fl::option(Fl::OPTION_FNFC_USES_GTK) ||
      !ShowDesktopDialog(title, initial_folder, file_must_exist, &picked_path)) {
    ShowFltkDialog(title, initial_folder, file_must_exist, &picked_path);
  }
  if (cwd && keep_working_directory) (void)::chdir(cwd);
  std::free(cwd);
}

int RunCompilerWindow(const std::function<bool(int* status)>& on_click, const std::string& note) {
  struct State {
    const std::function<bool(int*)>* on_click;
    bool done = false;
    int status = 0;
  } state{&on_click};
  constexpr int kNoteHeight = 22;
  const int width = Twips(4590);
  Fl_Window window(width, Twips(675) + (note.empty() ? 0 : kNoteHeight), kCaption);
  // The button is as wide as its label needs, and never narrower than its
  // 1935 twips, centred where the label would otherwise touch its edges.
  static const char kLabel[] = "Open file to compile";
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int label_width = 0, label_height = 0;
  fl_measure(kLabel, label_width, label_height, 0);
  const int button_width = std::max(Twips(1935), label_width + 2 * Twips(180));
  const int button_x = std::min(Twips(1200), (width - button_width) / 2);
  Fl_Button compile_button(button_x, Twips(120), button_width, Twips(375), kLabel);
  Fl_Box note_box(4, Twips(675) - 2, width - 8, kNoteHeight, note.c_str());
  note_box.labelsize(11);
  note_box.align(FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  if (note.empty()) note_box.hide();
  compile_button.callback(
      [](Fl_Widget*, void* data) {
        auto* s = static_cast<State*>(data);
        if ((*s->on_click)(&s->status)) s->done = true;
      },
      &state);
  window.end();
  window.callback([](Fl_Widget* w, void*) { w->hide(); });
  window.show();
  // The hints take effect when the window is mapped again.
  XUnmapWindow(fl_display, fl_xid(&window));
  MarkAsDialog(window);
  XMapWindow(fl_display, fl_xid(&window));
  while (!state.done && window.shown()) Fl::wait();
  return state.status;
}

}  // namespace ui
