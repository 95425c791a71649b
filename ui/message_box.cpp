/*
 * Sizes a window to its text and runs a nested event loop until that window is hidden. The two
 * functions share shown_box, which points at a local of ShowMessageBox and so is valid only while
 * that call waits.
 */
#include "ui/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <utility>

namespace ui {
namespace {

Fl_Window* shown_box = nullptr;  // the box waiting for OK, if any

}  // namespace

void DismissMessageBox() {
  if (shown_box) shown_box->hide();
}

void ShowMessageBox(const std::string& title, const std::string& text) {
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int text_w = 0, text_h = 0;
  fl_measure(text.c_str(), text_w, text_h, 0);
  const int w = std::max(text_w + 50, 160);
  const int h = text_h + 70;
  Fl_Window box(w, h, title.c_str());
  Fl_Box message(20, 15, w - 40, text_h, text.c_str());
  message.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  Fl_Return_Button ok((w - 80) / 2, h - 40, 80, 28, "OK");
  ok.callback([](Fl_Widget* button, void*) { button->window()->hide(); });
  box.end();
  box.set_modal();
  box.show();
  // A handler run by this loop may open a second box. The outer one is remembered here and put
  // back afterwards, so shown_box does not keep pointing at a box that is gone.
  Fl_Window* const outer = std::exchange(shown_box, &box);
  while (box.shown()) Fl::wait();
  shown_box = outer;
}

}  // namespace ui
