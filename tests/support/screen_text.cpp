/*
 * Checks drawn text and counts coloured pixels in a frame of ScreenWidth bytes per row.
 */
#include "support/screen_text.h"

#include "platform/platform.h"
#include "screen/font.h"

bool ShowsText(const uint8_t* frame, int x, int y, uint8_t colour, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t code = static_cast<uint8_t>(text[i]);
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 4; ++column) {
        int px = x + 4 * static_cast<int>(i) + column + 1;
        int py = y + row + 1;
        // A cell partly off the screen makes the answer false, and keeps the read below inside the
        // frame.
        if (px < 0 || px >= ScreenWidth || py < 0 || py >= ScreenHeight) return false;
        bool ink = code != ' ' && FontTable[code][row][column] != 0;
        // Fails both ways: ink without the colour, and the colour where there is no ink.
        if ((frame[py * ScreenWidth + px] == colour) != ink) return false;
      }
    }
  }
  return true;
}

int CountColour(const uint8_t* frame, int x1, int y1, int x2, int y2, uint8_t colour) {
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (frame[y * ScreenWidth + x] == colour) ++count;
  return count;
}
