// Reading text back from a frame: compares the pixels of one colour with the font's ink.
#pragma once

#include <cstdint>
#include <string_view>

// True when, over the cells that DrawText(x, y, colour, text) covers, the pixels of
// `colour` in frame are exactly the ink of text's glyphs.
bool ShowsText(const uint8_t* frame, int x, int y, uint8_t colour, std::string_view text);

// Number of pixels of `colour` in columns x1..x2 and rows y1..y2 of frame.
int CountColour(const uint8_t* frame, int x1, int y1, int x2, int y2, uint8_t colour);
