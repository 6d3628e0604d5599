// Frames written as PNG read back as the colours the palette shows.
#include "support/frame_png.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/files.h"

namespace {

// The expected values follow v << 2 | v >> 4 on the low six bits: 48 gives 192 + 3 = 195, where
// rounding 48 * 255 / 63 would give 194. The last case sets bit 6 too, which must not count.
TEST(FramePng, WidensSixBitComponents) {
  struct Case {
    uint8_t in, out;
  } cases[] = {{0, 0}, {1, 4}, {16, 65}, {32, 130}, {48, 195}, {63, 255}, {64 + 63, 255}};
  for (const Case& c : cases) EXPECT_EQ(WidenComponent(c.in), c.out) << int(c.in);
}

TEST(FramePng, FrameRoundTripsThroughItsPalette) {
  ScriptedPlatform::Screen screen;
  screen.pixels.resize(FrameSize);
  // With i / 320 each row starts 193 values after the one above, modulo 256. Without it the step
  // is 192 and the rows repeat every four, so a misplaced row could go unseen.
  for (int i = 0; i < FrameSize; ++i) screen.pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
  for (int e = 0; e < 256; ++e) {
    // No two entries share a colour, so a wrong index shows as well as swapped components: entry
    // 193 is 1, 48, 62.
    screen.palette[e * 3] = static_cast<uint8_t>(e & 63);
    screen.palette[e * 3 + 1] = static_cast<uint8_t>((e >> 2) & 63);
    screen.palette[e * 3 + 2] = static_cast<uint8_t>(63 - (e & 63));
  }
  TempDir dir;
  std::string path = dir.file("frame.png");
  WriteFramePng(path, screen);
  int width = 0, height = 0;
  std::vector<uint8_t> rgb = ReadPngRgb(path, width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 200);
  ASSERT_EQ(rgb.size(), 320u * 200 * 3);
  for (int i : {0, 1, 319, 320, 12345, 63999}) {
    const uint8_t* entry = &screen.palette[screen.pixels[i] * 3];
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(rgb[i * 3 + c], WidenComponent(entry[c])) << "pixel " << i << " component " << c;
  }
  EXPECT_EQ(rgb, FrameRgb(screen.pixels.data(), screen.palette.data()));
}

TEST(FramePng, UnwritablePathAndBadFilesAreReported) {
  ScriptedPlatform::Screen screen;
  screen.pixels.assign(FrameSize, 0);
  TempDir dir;
  EXPECT_THROW(WriteFramePng(dir.file("missing/frame.png"), screen), std::runtime_error);
  // The directory exists this time, so the throw has to come from the pixel count.
  screen.pixels.resize(100);
  EXPECT_THROW(WriteFramePng(dir.file("short.png"), screen), std::runtime_error);
  WriteFileBytes(dir.file("not.png"), {'n', 'o', 't'});
  int width = 0, height = 0;
  EXPECT_THROW(ReadPngRgb(dir.file("not.png"), width, height), std::runtime_error);
}

}  // namespace
