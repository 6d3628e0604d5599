// The category menu: the entry to the editor screens, and the screen state they share.
#include "editor/screens.h"

#include "screen/font.h"
#include "screen/frames.h"

int16_t MenuState = 0;
int16_t SelectedItem = 0;
int16_t VehicleListPage = 0;
int16_t BuildingListPage = 0;

namespace {

struct CategoryEntry {
  const char* label;
  int16_t top;  // box (25, top, 60, top + 10); label at (25, top + 5)
};

constexpr CategoryEntry CategoryEntries[] = {
    {"Infantry", 30},   // MenuState 1
    {"Vehicles", 40},   // MenuState 2
    {"Buildings", 50},  // MenuState 3
};

bool InEntry(const CategoryEntry& entry) { return MouseIn(25, entry.top, 60, entry.top + 10); }

}  // namespace

void CategoryMenu() {
  DrawPanel(20, 30, 62, 70, BackBuffer);
  for (const CategoryEntry& entry : CategoryEntries)
    DrawText(25, entry.top + 5, InEntry(entry) ? 62 : 31, entry.label);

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
