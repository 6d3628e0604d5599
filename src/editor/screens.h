// The editor screens: category menu, object lists and property pages.
#pragma once

#include <cstdint>

extern int16_t MenuState;         // 0 none, 1 infantry, 2 vehicles, 3 buildings
extern int16_t SelectedItem;      // 0 none, else the 1-based object index
extern int16_t VehicleListPage;   // 0..1
extern int16_t BuildingListPage;  // 0..2

void CategoryMenu();
void InfantryList();
void VehicleList();
void BuildingList();
void InfantryPage(uint8_t index);
void VehiclePage(uint8_t index);
void BuildingPage(uint8_t index);
