// The program's own pointer sprite and its colour cycle.
#pragma once

#include <cstdint>

extern const uint8_t PointerSprite[17][17];
extern int16_t PointerTick;   // 0..6
extern int16_t PointerPhase;  // 0..2

void DrawPointer();
// At program start: the cycle begins again at its first tick and phase.
void ResetPointerCycle();

struct SpriteColour {
  uint8_t red, green, blue;  // 6-bit components
};
// A sprite pixel's colour with no button down, at the cycle's first phase, for a picture
// of the pointer outside the frame (the window icon); the corner brackets, which take
// the picture's greys, in one light grey.
SpriteColour PointerIdleColour(uint8_t index);
