// The category menu: the entry to the editor screens.
#include "editor/screens.h"

#include "screen/font.h"
#include "screen/frames.h"

namespace {

// The label is at (25, at + 5); the box (25, at - 3, 60, at + 7) starts 8 above it, as the
// pointer's centre lies 8 below MouseY.
struct CategoryEntry {
  const char* label;
  int16_t at;
};

constexpr CategoryEntry CategoryEntries[] = {
    {"Infantry", 30},   // MenuState 1
    {"Vehicles", 40},   // MenuState 2
    {"Buildings", 50},  // MenuState 3
};

bool InEntry(const CategoryEntry& entry) { return MouseIn(25, entry.at - 3, 60, entry.at + 7); }

}  // namespace

void CategoryMenu(ScreenState& screens) {
  DrawPanel(20, 30, 62, 70, BackBuffer);
  for (const CategoryEntry& entry : CategoryEntries)
    DrawText(25, entry.at + 5, InEntry(entry) ? 62 : 31, entry.label);

  // Each entry tests on its own: sliding down with the button held opens them in turn.
  int16_t state = 1;
  for (const CategoryEntry& entry : CategoryEntries) {
    if (InEntry(entry) && ButtonDown()) {
      screens.SelectedItem = 0;
      screens.MenuState = state;
    }
    ++state;
  }

  switch (screens.MenuState) {
    case 1: InfantryList(screens); break;
    case 2: VehicleList(screens); break;
    case 3: BuildingList(screens); break;
    default: break;
  }
}
