// The 4x8 bitmap font.
#pragma once

#include <cstdint>
#include <string_view>

// FontTable[code][row 0..7][column 0..3]: 0 transparent, non-zero ink.
extern uint8_t FontTable[256][8][4];

void CutFont();  // fills FontTable from the built-in cells
void DrawGlyph(int16_t x, int16_t y, uint8_t code, uint8_t colour);
void DrawText(int16_t x, int16_t y, uint8_t colour, std::string_view text);
