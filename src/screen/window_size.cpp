/*
 * Picks the first window's size in whole units, from the desktop's size where that is known.
 */
#include "screen/window_size.h"

#include <algorithm>

namespace {
constexpr int PreferredUnits = 2;  // 640x480

// How many units fit in w x h.
int UnitsIn(int w, int h) { return std::min(w / WindowUnitWidth, h / WindowUnitHeight); }
}  // namespace

WindowSize FirstWindowSize(int desktopWidth, int desktopHeight) {
  int units = PreferredUnits;
  if (desktopWidth > 0 && desktopHeight > 0) {
    units = UnitsIn(desktopWidth * 3 / 4, desktopHeight * 3 / 4);
    // On 800x600, three quarters hold one unit but the whole desktop holds two, so this raises the
    // result to 640x480.
    units = std::max(units, std::min(PreferredUnits, UnitsIn(desktopWidth, desktopHeight)));
    units = std::max(units, 1);
  }
  return {units * WindowUnitWidth, units * WindowUnitHeight};
}
