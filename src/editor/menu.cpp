// Placeholder so that the tree links; replaced by the real implementation.
#include "editor/screens.h"
int16_t MenuState = 0;
int16_t SelectedItem = 0;
int16_t VehicleListPage = 0;
int16_t BuildingListPage = 0;
void CategoryMenu() {}
