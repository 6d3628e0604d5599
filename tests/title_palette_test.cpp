// The title picture's palette, which the encoder stores and the tests compare screens
// with, holds the colours the screens are drawn in: landmarks of each ramp and the
// fixed entries, worked out by hand from the ramps' rules.
#include "tools/title_palette.h"

#include <gtest/gtest.h>

namespace {
struct Landmark {
  int index;
  int red, green, blue;
};

TEST(TitlePalette, HoldsTheScreensColours) {
  const Landmark landmarks[] = {
      {0, 0, 0, 0},           {1, 8, 8, 8},         {16, 132, 132, 132},  // grey ramp, i x 255 / 31
      {30, 247, 247, 247},    {31, 255, 255, 255},                        // normal text: white
      {32, 255, 255, 255},    {33, 140, 140, 140},  {34, 82, 82, 82},
      {35, 0, 255, 0},        {36, 0, 192, 0},      {37, 0, 128, 0},
      {38, 0, 0, 0},          {43, 0, 0, 0},        {48, 0, 0, 0},
      {49, 17, 17, 0},        {62, 238, 238, 0},    {63, 255, 255, 0},    // yellow ramp, 17 x k
      {64, 132, 0, 0},        {65, 136, 0, 0},      {80, 195, 0, 0},      // red ramp to 255
      {94, 251, 0, 0},        {95, 255, 0, 0},                            // panel frames
      {96, 0, 0, 0},          {200, 0, 0, 0},       {255, 0, 0, 0},
  };
  const auto palette = TitlePalette();
  for (const Landmark& l : landmarks)
    EXPECT_EQ(palette[l.index], (StoredColour{static_cast<uint8_t>(l.red), static_cast<uint8_t>(l.green),
                                              static_cast<uint8_t>(l.blue)}))
        << "entry " << l.index;
}

// Each ramp climbs entry by entry, and only the entries the ramps and the fixed colours
// name are lit.
TEST(TitlePalette, RampsClimbAndTheRestIsBlack) {
  const auto palette = TitlePalette();
  const struct {
    int first, last, channels;  // channels: bit 0 red, bit 1 green, bit 2 blue
  } ramps[] = {{0, 31, 7}, {49, 63, 3}, {64, 95, 1}};
  for (const auto& ramp : ramps)
    for (int i = ramp.first; i <= ramp.last; ++i)
      for (int c = 0; c < 3; ++c) {
        if (!(ramp.channels & (1 << c))) {
          EXPECT_EQ(palette[i][c], 0) << "entry " << i;
        } else if (i > ramp.first) {
          EXPECT_GT(palette[i][c], palette[i - 1][c]) << "entry " << i;
        }
      }
  for (int i = 38; i <= 48; ++i) EXPECT_EQ(palette[i], (StoredColour{0, 0, 0})) << "entry " << i;
  for (int i = 96; i <= 255; ++i) EXPECT_EQ(palette[i], (StoredColour{0, 0, 0})) << "entry " << i;
}
}  // namespace
