// The program's own pointer sprite and its colour cycle.
#pragma once

#include <cstdint>

extern const uint8_t PointerSprite[17][17];
extern int16_t PointerTick;   // 0..6
extern int16_t PointerPhase;  // 0..2

void DrawPointer();
