/*
 * Looks at DISPLAY first, so an unset or empty name costs no connection attempt, then proves the
 * server answers by opening a connection and closing it.
 */
#include "ui/display.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace ui {

bool DisplayAvailable() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace ui
