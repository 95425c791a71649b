// The original's windows were laid out in twips, 15 to a pixel at 96 dpi.
#pragma once

namespace platform {

constexpr int Twips(int twips) { return twips / 15; }

}  // namespace platform
