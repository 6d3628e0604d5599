// Placeholder so that the tree links; replaced by the real implementation.
#include "screen/font.h"
uint8_t FontTable[256][8][4];
void CutFont() {}
void DrawGlyph(int16_t, int16_t, uint8_t, uint8_t) {}
void DrawText(int16_t, int16_t, uint8_t, std::string_view) {}
