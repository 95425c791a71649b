// Whether the desktop is there for a window.
#pragma once

namespace ui {

// Whether a window can be opened: an X display is named and answers.
bool DisplayAvailable();

}  // namespace ui
