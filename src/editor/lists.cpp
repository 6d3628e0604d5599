// Placeholder so that the tree links; replaced by the real implementation.
#include "editor/screens.h"
void InfantryList() {}
void VehicleList() {}
void BuildingList() {}
