// The program's own pointer sprite and its colour cycle.
#pragma once

#include <cstdint>

extern const uint8_t PointerSprite[17][17];
// Where the colour cycle stands; a run starts at the first tick and phase.
struct PointerCycle {
  int16_t tick = 0;   // 0..6
  int16_t phase = 0;  // 0..2
};

// Draws the sprite at the pointer and moves the cycle on by one frame.
void DrawPointer(PointerCycle& cycle);

struct SpriteColour {
  uint8_t red, green, blue;  // 6-bit components
};
// A sprite pixel's colour with no button down, at the cycle's first phase, for a picture
// of the pointer outside the frame (the window icon); the corner brackets, which take
// the picture's greys, in one light grey.
SpriteColour PointerIdleColour(uint8_t index);
