#include "screen/pointer.h"

#include "platform/platform.h"
#include "screen/frames.h"

// 40 outer ring, 41 middle ring, 42 inner marks, 37 arc ends; 20, 25, 30, 32 the
// corner brackets in the picture's own greys. 0 is transparent.
const uint8_t PointerSprite[17][17] = {
    {0, 0, 0, 30, 0, 37, 40, 40, 40, 40, 40, 37, 0, 30, 0, 0, 0},
    {0, 0, 30, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 30, 0, 0},
    {0, 30, 32, 32, 20, 0, 37, 41, 41, 41, 37, 0, 20, 32, 32, 30, 0},
    {30, 32, 32, 32, 25, 0, 0, 0, 0, 0, 0, 0, 25, 32, 32, 32, 30},
    {0, 0, 20, 25, 32, 0, 0, 37, 42, 37, 0, 0, 32, 25, 20, 0, 0},
    {37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 37},
    {40, 0, 37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 37, 0, 40},
    {40, 0, 41, 0, 37, 0, 0, 0, 0, 0, 0, 0, 37, 0, 41, 0, 40},
    {40, 0, 41, 0, 42, 0, 0, 0, 0, 0, 0, 0, 42, 0, 41, 0, 40},
    {40, 0, 41, 0, 37, 0, 0, 0, 0, 0, 0, 0, 37, 0, 41, 0, 40},
    {40, 0, 37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 37, 0, 40},
    {37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 37},
    {0, 0, 20, 25, 32, 0, 0, 37, 42, 37, 0, 0, 32, 25, 20, 0, 0},
    {30, 32, 32, 32, 25, 0, 0, 0, 0, 0, 0, 0, 25, 32, 32, 32, 30},
    {0, 30, 32, 32, 20, 0, 37, 41, 41, 41, 37, 0, 20, 32, 32, 30, 0},
    {0, 0, 30, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 30, 0, 0},
    {0, 0, 0, 30, 0, 37, 40, 40, 40, 40, 40, 37, 0, 30, 0, 0, 0},
};

namespace {
constexpr int TicksPerPhase = 7;
constexpr int Phases = 3;
constexpr uint8_t FirstRing = 40;  // 40, 41, 42 the rings, 43 set alike but unused
constexpr uint8_t ArcEnds = 37;

// Component levels of the cycle: ring, bright ring, arc ends.
struct CycleColours {
  uint8_t ring, bright, ends;
};
constexpr CycleColours Green{48, 63, 32};  // no button down
constexpr CycleColours Blue{40, 63, 32};   // a button down
constexpr uint8_t BracketGrey = 48;
}  // namespace

SpriteColour PointerIdleColour(uint8_t index) {
  if (index == FirstRing) return {0, Green.bright, 0};
  if (index > FirstRing && index <= FirstRing + 3) return {0, Green.ring, 0};
  if (index == ArcEnds) return {0, Green.ends, 0};
  return {BracketGrey, BracketGrey, BracketGrey};
}

void DrawPointer(PointerCycle& cycle) {
  for (int j = 0; j < 17; ++j)
    for (int i = 0; i < 17; ++i)
      if (PointerSprite[j][i] != 0) PutPixel(BackBuffer, MouseX + i, MouseY + j, PointerSprite[j][i]);

  // The tick advances before it is tested, so the first phase is one frame short.
  if (++cycle.tick == TicksPerPhase) cycle.tick = 0;
  if (cycle.tick == 0 && ++cycle.phase == Phases) cycle.phase = 0;

  uint8_t bright = static_cast<uint8_t>(FirstRing + cycle.phase);
  if (ButtonDown()) {
    for (uint8_t i = FirstRing; i <= FirstRing + 3; ++i) SetPaletteEntry(i, 0, 0, Blue.ring);
    SetPaletteEntry(bright, 0, 0, Blue.bright);
    SetPaletteEntry(ArcEnds, 0, 0, Blue.ends);
  } else {
    for (uint8_t i = FirstRing; i <= FirstRing + 3; ++i) SetPaletteEntry(i, 0, Green.ring, 0);
    SetPaletteEntry(bright, 0, Green.bright, 0);
    SetPaletteEntry(ArcEnds, 0, Green.ends, 0);
  }
}
