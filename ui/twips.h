// The windows' layout is given in twips, 15 to a pixel at 96 dpi.
#pragma once

namespace ui {

constexpr int Twips(int twips) { return twips / 15; }

}  // namespace ui
