// Placeholder so that the tree links; replaced by the real implementation.
#include "screen/frames.h"
uint8_t* PictureBuffer = nullptr;
uint8_t* BackBuffer = nullptr;
void AllocateFrames() {}
void DrawPanel(int16_t, int16_t, int16_t, int16_t, uint8_t*) {}
bool MouseIn(int16_t, int16_t, int16_t, int16_t) { return false; }
