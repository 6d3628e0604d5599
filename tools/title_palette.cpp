/*
 * Fills the table with grey, yellow and red ramps plus a few fixed colours; entries left
 * unassigned stay black.
 */
#include "tools/title_palette.h"

#include <cmath>

std::array<StoredColour, 256> TitlePalette() {
  std::array<StoredColour, 256> p{};
  for (int i = 0; i <= 31; ++i) {
    auto v = static_cast<uint8_t>(std::lround(i * 255.0 / 31));
    p[i] = {v, v, v};
  }
  p[32] = {255, 255, 255};
  p[33] = {140, 140, 140};
  p[34] = {82, 82, 82};
  p[35] = {0, 255, 0};
  p[36] = {0, 192, 0};
  p[37] = {0, 128, 0};
  for (int i = 49; i <= 63; ++i) {
    // Entry 49 gets 17 and entry 63 gets 17 * 15 = 255, so the cast never overflows.
    auto v = static_cast<uint8_t>(17 * (i - 48));
    p[i] = {v, v, 0};
  }
  for (int i = 64; i <= 95; ++i)
    p[i] = {static_cast<uint8_t>(std::lround(132 + (i - 64) * 123.0 / 31)), 0, 0};
  return p;
}
