// The editor screens: category menu, object lists and property pages.
#pragma once

#include <cstdint>

#include "screen/pointer.h"
#include "screen/press_pacing.h"

// All the screens remember from one pass to the next; a run starts from a fresh one.
// The routines keep nothing of their own: the prompt re-enters them from inside a page.
struct ScreenState {
  int16_t MenuState = 0;         // 0 none, 1 infantry, 2 vehicles, 3 buildings
  int16_t SelectedItem = 0;      // 0 none, else the 1-based object index
  int16_t VehicleListPage = 0;   // 0..1
  int16_t BuildingListPage = 0;  // 0..2
  PointerCycle pointer;          // drawn over the screens at the end of each frame
  PressPacing press;             // how far the button's press has acted, also in the prompt
};

void CategoryMenu(ScreenState& screens);
void InfantryList(ScreenState& screens);
void VehicleList(ScreenState& screens);
void BuildingList(ScreenState& screens);
void InfantryPage(ScreenState& screens, uint8_t index);
void VehiclePage(ScreenState& screens, uint8_t index);
void BuildingPage(ScreenState& screens, uint8_t index);
