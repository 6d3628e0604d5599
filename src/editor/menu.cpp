// The category menu: the entry to the editor screens, and the screen state they share.
#include "editor/screens.h"

#include "screen/font.h"
#include "screen/frames.h"

int16_t MenuState = 0;
int16_t SelectedItem = 0;
int16_t VehicleListPage = 0;
int16_t BuildingListPage = 0;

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

void CategoryMenu() {
  DrawPanel(20, 30, 62, 70, BackBuffer);
  for (const CategoryEntry& entry : CategoryEntries)
    DrawText(25, entry.at + 5, InEntry(entry) ? 62 : 31, entry.label);

  // Each entry tests on its own: sliding down with the button held opens them in turn.
  int16_t state = 1;
  for (const CategoryEntry& entry : CategoryEntries) {
    if (InEntry(entry) && ButtonDown()) {
      SelectedItem = 0;
      MenuState = state;
    }
    ++state;
  }

  switch (MenuState) {
    case 1: InfantryList(); break;
    case 2: VehicleList(); break;
    case 3: BuildingList(); break;
    default: break;
  }
}
