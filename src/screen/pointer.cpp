// Placeholder so that the tree links; replaced by the real implementation.
#include "screen/pointer.h"
const uint8_t PointerSprite[17][17] = {};
int16_t PointerTick = 0;
int16_t PointerPhase = 0;
void DrawPointer() {}
