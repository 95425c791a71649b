// A modal message box with one OK button and no icon, titled with the
// program's name: a plain message, read and dismissed. The caller waits
// until it is dismissed; the event loop (timers included) goes on meanwhile.
#pragma once

#include <string>

namespace ui {

// text: UTF-8.
void ShowMessageBox(const std::string& title, const std::string& text);
// Takes down the box shown now, if any, as OK would: a signal that ends the
// program must not wait for a person to dismiss it.
void DismissMessageBox();

}  // namespace ui
