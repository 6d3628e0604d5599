// Placeholder so that the tree links; replaced by the real implementation.
#include "editor/screens.h"
void InfantryPage(uint8_t) {}
void VehiclePage(uint8_t) {}
void BuildingPage(uint8_t) {}
