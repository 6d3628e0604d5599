// The CPU scaling of the frame into a window buffer and the tracking of what changed:
// a partial update must leave exactly what a whole redraw draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "screen/frame_changes.h"
#include "screen/window_picture.h"

namespace {

// Draws seeded random 320x200 palette frames into oversized pixel buffers and compares them with a
// slow floating-point model of the same scaling. That model vouches for a whole redraw by
// WindowScaler, and the whole redraw then serves as the reference for WindowPicture, whose partial
// updates run over long random sequences of frame and palette changes. FrameChanges is checked
// apart from any scaling, by the boxes it returns, and the pointer conversions by mapping points
// to the window and back. State carries over between calls to Update and Take, so the order of
// steps inside those tests matters.
constexpr uint32_t Black = 0xFF000000u;

// Drawn pixels have 0xFF in the top byte. The tests count on this to tell them from the 0 and
// 0x12345678 that buffers are filled with beforehand.
uint32_t Colour(uint32_t rgb) { return 0xFF000000u | rgb; }

// Each row has three spare pixels after the visible ones, so a pitch mistaken for the width, or a
// write past a row's end, shows up. Pixels start at 0, which no drawn colour equals. pitchPx must
// stay declared before pixels, whose size is computed from it.
struct Window {
  int w, h, pitchPx;
  std::vector<uint32_t> pixels;
  Window(int width, int height) : w(width), h(height), pitchPx(width + 3), pixels(size_t(pitchPx) * height, 0) {}
  uint32_t At(int x, int y) const { return pixels[size_t(y) * pitchPx + x]; }
};

// A whole redraw of a fresh window.
Window WholeRedraw(const std::vector<uint8_t>& frame, const uint32_t* palette, int w, int h) {
  Window window(w, h);
  WindowScaler scaler;
  // Draw receives only an area and a pitch, so the scaler has to learn the window's size here
  // first.
  scaler.Resize(w, h);
  scaler.Draw(frame.data(), palette, {0, 0, w, h}, window.pixels.data(), window.pitchPx);
  return window;
}

// The look written out from its definition: each axis enlarged by the smallest whole
// factor not below the picture size, then sampled linearly at every picture pixel's
// centre in 256ths (rounded), across first and then down, each step rounded.
uint32_t Expected(const std::vector<uint8_t>& frame, const uint32_t* palette, int w, int h, int x, int y) {
  // The model takes the picture's place from PictureBox itself, so a wrong box would not show as a
  // wrong pixel. The size test therefore compares the box with written-out numbers as well.
  PixelBox picture = PictureBox(w, h);
  if (x < picture.x || y < picture.y || x >= picture.x + picture.w || y >= picture.y + picture.h) return Black;
  struct Sample {
    int first, second, weight;
  };
  // Gives the two frame pixels to mix along one axis and the second one's share in 256ths. For
  // window row 3 of a 720 high picture the factor is 4 and 200 rows become 800; the position is
  // 868, so left is 3 and the weight 100. Enlarged rows 3 and 4 belong to frame rows 0 and 1,
  // mixed 156 to 100.
  auto sample = [](int framePx, int picturePx, int at) {
    int factor = std::max(1, int(std::ceil(double(picturePx) / framePx)));
    int enlarged = framePx * factor;
    int position = int(std::floor((at + 0.5) * enlarged / picturePx * 256 - 128 + 0.5));
    int left = int(std::floor(position / 256.0));
    // Clamping comes before the division, in enlarged pixels. At 960 wide the last column has left
    // 959 and left + 1 = 960, which would become frame column 320, outside the row; clamped to 959
    // it gives 319.
    auto clamp = [&](int e) { return std::min(std::max(e, 0), enlarged - 1) / factor; };
    return Sample{clamp(left), clamp(left + 1), position - left * 256};
  };
  Sample across = sample(ScreenWidth, picture.w, x - picture.x);
  Sample down = sample(ScreenHeight, picture.h, y - picture.y);
  auto channel = [&](int fx, int fy, int shift) { return int(palette[frame[fy * ScreenWidth + fx]] >> shift & 255); };
  // Adding 128 before the shift rounds to the nearest value: 10 and 20 with weight 100 give 3688
  // >> 8 = 14, where plain truncation of 3560 would give 13. Rounding in each of the two steps is
  // part of the exact result, so merging them could change pixels.
  auto lerp = [](int a, int b, int weight) { return (a * (256 - weight) + b * weight + 128) >> 8; };
  uint32_t colour = Black;
  for (int shift : {16, 8, 0}) {
    int upper = lerp(channel(across.first, down.first, shift), channel(across.second, down.first, shift), across.weight);
    int lower = lerp(channel(across.first, down.second, shift), channel(across.second, down.second, shift), across.weight);
    colour |= uint32_t(lerp(upper, lower, down.weight)) << shift;
  }
  return colour;
}

// Takes 256 values from the generator, so calling it before or after the frame is filled changes
// the test data, though each order is repeatable.
std::vector<uint32_t> RandomPalette(std::mt19937& random) {
  std::vector<uint32_t> palette(256);
  for (uint32_t& entry : palette) entry = Colour(random() & 0xFFFFFF);
  return palette;
}

TEST(WindowScaler, DrawsTheLookAtEverySize) {
  std::mt19937 random(7);
  std::vector<uint32_t> palette = RandomPalette(random);
  std::vector<uint8_t> frame(FrameSize);
  for (uint8_t& pixel : frame) pixel = random() & 255;
  struct Case {
    int w, h;
    PixelBox picture;
  };
  // The sizes cover bars at the sides, bars above and below, odd sizes that round down (333 * 3 /
  // 4 = 249), and shrinking. A 1x1 window has a picture of height 0, so its single pixel must be
  // black.
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},   {1200, 600, {200, 0, 800, 600}}, {800, 900, {0, 150, 800, 600}},
      {333, 250, {0, 0, 333, 249}},   {1201, 601, {200, 0, 801, 601}}, {301, 199, {18, 0, 265, 199}},
      {100, 75, {0, 0, 100, 75}},     {641, 481, {0, 0, 641, 480}},    {1, 1, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(PictureBox(c.w, c.h), c.picture);
    Window window = WholeRedraw(frame, palette.data(), c.w, c.h);
    // Counts every mismatch, but only the first three are printed in detail, which keeps a broken
    // scaler from flooding the log.
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (window.At(x, y) != Expected(frame, palette.data(), c.w, c.h, x, y) && wrong++ < 3)
          ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << window.At(x, y) << " instead of "
                        << Expected(frame, palette.data(), c.w, c.h, x, y);
    EXPECT_EQ(wrong, 0);
    for (int y = 0; y < c.h; ++y)  // nothing written past a row's end
      for (int x = c.w; x < window.pitchPx; ++x) ASSERT_EQ(window.At(x, y), 0u);
  }
}

TEST(WindowScaler, ReachCoversEveryPixelAFrameAreaChanges) {
  // Changing one frame pixel may change only window pixels inside its reach.
  std::vector<uint32_t> palette(256, Colour(0x102030));
  // The contrast is strong enough for a tiny share to show: red 0x10 mixed with 1/256 of 0xF0
  // already rounds from 16 to 17.
  palette[1] = Colour(0xF0E0D0);
  for (auto [w, h] : {std::pair{960, 720}, {333, 250}, {301, 199}, {100, 75}}) {
    WindowScaler scaler;
    scaler.Resize(w, h);
    std::vector<uint8_t> frame(FrameSize, 0);
    Window before = WholeRedraw(frame, palette.data(), w, h);
    for (auto [fx, fy] : {std::pair{0, 0}, {319, 199}, {160, 100}, {1, 198}, {107, 33}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " pixel " + std::to_string(fx) + "," +
                   std::to_string(fy));
      frame[fy * ScreenWidth + fx] = 1;
      Window after = WholeRedraw(frame, palette.data(), w, h);
      // Restored at once, so that the next probe again differs from the before picture in one
      // pixel only.
      frame[fy * ScreenWidth + fx] = 0;
      PixelBox reach = scaler.Reach({fx, fy, 1, 1});
      int changed = 0, outside = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (after.At(x, y) != before.At(x, y)) {
            ++changed;
            outside += x < reach.x || y < reach.y || x >= reach.x + reach.w || y >= reach.y + reach.h;
          }
      EXPECT_EQ(outside, 0);
      // From 320 wide up, the enlarged frame is less than twice the picture, and each window pixel
      // reads two neighbours, so no frame pixel is stepped over. At 100 wide the first two window
      // columns read frame columns 1, 2 and 4, 5, leaving out 0 and 3.
      if (w >= ScreenWidth) {
        EXPECT_GT(changed, 0);  // every frame pixel shows when nothing is skipped
      }
    }
  }
}

// One step of a scripted sequence changes the frame or the palette.
using Step = std::function<void(std::vector<uint8_t>& frame, std::vector<uint32_t>& palette, std::mt19937& random)>;

// The pattern leaves every third pixel untouched, so the changed area has holes. Clipping per
// pixel allows positions partly outside the frame: at x0 = 318 only two columns are drawn.
void DrawSprite(std::vector<uint8_t>& frame, int x0, int y0, uint8_t colour) {
  for (int y = y0; y < y0 + 16; ++y)
    for (int x = x0; x < x0 + 16; ++x)
      if (x >= 0 && y >= 0 && x < ScreenWidth && y < ScreenHeight && (x + y) % 3 != 0)
        frame[y * ScreenWidth + x] = colour;
}

TEST(WindowPicture, PartialUpdatesLeaveWhatAWholeRedrawDraws) {
  // The frame starts with entries 0 to 127 and the other steps stay below 250, so entries 250 and
  // 251 mark pointer pixels alone and the pointer can be erased by value.
  constexpr uint8_t PointerEntry = 250;
  const std::vector<std::pair<const char*, Step>> steps = {
      {"a span in one row",
       [](auto& frame, auto&, auto& random) {
         int y = random() % ScreenHeight, x = random() % ScreenWidth, n = 1 + random() % 40;
         for (int i = x; i < std::min(x + n, ScreenWidth); ++i) frame[y * ScreenWidth + i] = random() & 127;
       }},
      {"a block of rows",
       [](auto& frame, auto&, auto& random) {
         // The largest start, 299 and 179, ends at 318 and 198, so the block needs no clipping.
         int x = random() % 300, y = random() % 180, c = random() & 127;
         for (int j = y; j < y + 20; ++j)
           for (int i = x; i < x + 20; ++i) frame[j * ScreenWidth + i] = static_cast<uint8_t>(c + i % 2);
       }},
      {"the corners",
       [](auto& frame, auto&, auto& random) {
         for (int at : {0, ScreenWidth - 1, FrameSize - ScreenWidth, FrameSize - 1})
           frame[at] = random() & 127;
       }},
      {"the pointer moves",
       [](auto& frame, auto&, auto& random) {
         // The position is static and lives on through all steps and window sizes. The limits let
         // the sprite hang over each edge of the frame.
         static int x = 152, y = 92;
         for (uint8_t& pixel : frame)
           if (pixel >= PointerEntry) pixel = 5;
         x = std::clamp(x + int(random() % 41) - 20, -8, 318);
         y = std::clamp(y + int(random() % 41) - 20, -8, 198);
         DrawSprite(frame, x, y, PointerEntry + random() % 2);
       }},
      {"the pointer's colour cycles",
       [](auto&, auto& palette, auto& random) { palette[PointerEntry + random() % 2] = Colour(random() & 0xFFFFFF); }},
      {"an entry many pixels use changes",
       [](auto&, auto& palette, auto& random) { palette[random() % 128] = Colour(random() & 0xFFFFFF); }},
      {"an entry is rewritten with its colour", [](auto&, auto& palette, auto&) { palette[7] = palette[7]; }},
      {"pixels take another entry of the same colour",
       [](auto& frame, auto& palette, auto& random) {
         // The first of the 30 pixels keeps its colour under a new entry while the others take
         // that colour, so one step can mix invisible and visible changes.
         palette[200] = palette[frame[160 * ScreenWidth + 100]];
         for (int i = 0; i < 30; ++i) frame[160 * ScreenWidth + 100 + i] = 200;
         (void)random;
       }},
      {"two distant changes",
       [](auto& frame, auto&, auto& random) {
         frame[3 * ScreenWidth + 7] = random() & 127;
         frame[190 * ScreenWidth + 300] = random() & 127;
       }},
      {"nothing", [](auto&, auto&, auto&) {}},
  };
  struct Size {
    int w, h, steps;
  };
  // Large windows get fewer steps, since each step also costs a whole redraw and a comparison of
  // all pixels.
  const Size sizes[] = {{960, 720, 100}, {333, 250, 300}, {1201, 601, 80}, {301, 199, 300},
                        {100, 75, 300},  {1280, 1024, 40}, {641, 479, 100}, {2880, 2160, 6}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    std::mt19937 random(size.w * 7 + size.h);
    std::vector<uint32_t> palette = RandomPalette(random);
    std::vector<uint8_t> frame(FrameSize);
    for (uint8_t& pixel : frame) pixel = random() & 127;
    WindowPicture picture;
    Window window(size.w, size.h);
    // Runs one partial update on the lasting window and checks two things: the visible pixels
    // equal a fresh whole redraw, and each pixel that changed lies in a returned box. Boxes larger
    // than needed pass.
    auto update = [&](const char* what) {
      SCOPED_TRACE(what);
      // Copied before Update, which writes into the same buffer; afterwards the old pixels would
      // be gone.
      Window before = window;
      const std::vector<PixelBox>& rewritten =
          picture.Update(frame.data(), palette.data(), size.w, size.h, window.pixels.data(), window.pitchPx);
      Window whole = WholeRedraw(frame, palette.data(), size.w, size.h);
      std::vector<uint8_t> sent(size_t(size.w) * size.h, 0);
      for (const PixelBox& box : rewritten)
        for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, size.h); ++y)
          std::fill_n(sent.begin() + size_t(y) * size.w + std::max(box.x, 0),
                      std::max(0, std::min(box.x + box.w, size.w) - std::max(box.x, 0)), 1);
      int wrong = 0, unsent = 0;
      for (int y = 0; y < size.h; ++y) {
        const uint32_t* now = &window.pixels[size_t(y) * window.pitchPx];
        const uint32_t* was = &before.pixels[size_t(y) * window.pitchPx];
        // Compares only the visible width, because the spare pixels no longer match once the
        // buffer has been filled with a marker.
        wrong += !std::equal(now, now + size.w, &whole.pixels[size_t(y) * whole.pitchPx]);
        for (int x = 0; x < size.w; ++x) unsent += now[x] != was[x] && !sent[size_t(y) * size.w + x];
      }
      for (const PixelBox& box : rewritten) {
        EXPECT_FALSE(box.Empty());
        EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.w <= size.w && box.y + box.h <= size.h);
      }
      ASSERT_EQ(wrong, 0) << "rows unlike a whole redraw";
      ASSERT_EQ(unsent, 0) << "pixels rewritten outside the areas sent";
    };
    update("first frame");
    // Spare pixels are still 0 in both buffers here, so comparing them whole also proves that
    // nothing was written past a row's end.
    EXPECT_EQ(window.pixels, WholeRedraw(frame, palette.data(), size.w, size.h).pixels);
    for (int i = 0; i < size.steps; ++i) {
      const auto& [what, step] = steps[random() % steps.size()];
      step(frame, palette, random);
      update(what);
      // A failed ASSERT inside the lambda leaves only the lambda, so the test has to stop here
      // itself.
      if (HasFatalFailure()) return;
    }
    // A picture that lost its pixels is redrawn whole.
    std::fill(window.pixels.begin(), window.pixels.end(), 0x12345678u);
    // Frame and palette are the same as at the last update, so without this call there would be no
    // difference to redraw and the marker would remain.
    picture.ForceWhole();
    update("after ForceWhole");
  }
}

TEST(WindowPicture, ANewSizeRedrawsTheWholeWindow) {
  std::mt19937 random(3);
  std::vector<uint32_t> palette = RandomPalette(random);
  std::vector<uint8_t> frame(FrameSize);
  for (uint8_t& pixel : frame) pixel = random() & 255;
  WindowPicture picture;
  // Frame and palette never change, so the new size alone must cause the redraw. The bars of
  // 1200x600 belong to the returned box, and coming back to 960x720 must not count as already
  // drawn.
  for (auto [w, h] : {std::pair{960, 720}, {1200, 600}, {333, 250}, {960, 720}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Window window(w, h);
    std::fill(window.pixels.begin(), window.pixels.end(), 0x12345678u);
    const std::vector<PixelBox>& rewritten =
        picture.Update(frame.data(), palette.data(), w, h, window.pixels.data(), window.pitchPx);
    EXPECT_EQ(rewritten, (std::vector<PixelBox>{{0, 0, w, h}}));
    Window whole = WholeRedraw(frame, palette.data(), w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(window.At(x, y), whole.At(x, y)) << x << "," << y;
  }
}

TEST(FrameChanges, FindsWhatLooksDifferent) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>& frame, std::vector<uint32_t>& palette)> change;
    std::vector<PixelBox> changed;
  };
  // Changes are judged by the colour shown, not by the entry number: a new number with the same
  // colour gives no box, while a new colour for entry 9 gives the sprite's box though no frame
  // byte changed.
  const Case cases[] = {
      {"nothing", [](auto&, auto&) {}, {}},
      {"an entry rewritten with its colour", [](auto&, auto& palette) { palette[1] = Colour(0x111111); }, {}},
      {"pixels given another entry of the same colour",
       [](auto& frame, auto&) { frame[50 * ScreenWidth + 60] = 3; },
       {}},
      {"an entry used by a sprite alone",
       [](auto&, auto& palette) { palette[9] = Colour(0xFF00FF); },
       {{100, 40, 16, 16}}},
      {"one pixel", [](auto& frame, auto&) { frame[199 * ScreenWidth + 319] = 2; }, {{319, 199, 1, 1}}},
      {"a span and a distant one on the next row",
       [](auto& frame, auto&) {
         for (int x = 10; x < 20; ++x) frame[5 * ScreenWidth + x] = 2;
         frame[6 * ScreenWidth + 300] = 2;
       },
       {{10, 5, 10, 1}, {300, 6, 1, 1}}},
      {"spans on rows next to each other join",
       [](auto& frame, auto&) {
         // Columns 30, 40 and 35 become one box, x 30 to 40 and so 11 wide, despite the gaps. In
         // the case before, a gap of 280 columns keeps the boxes apart.
         frame[70 * ScreenWidth + 30] = 2;
         frame[71 * ScreenWidth + 40] = 2;
         frame[72 * ScreenWidth + 35] = 2;
       },
       {{30, 70, 11, 3}}},
      {"an entry used everywhere", [](auto&, auto& palette) { palette[1] = Colour(0x222222); }, {{0, 0, 320, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entry 1 is the ground, 3 has entry 1's colour, 9 is a 16x16 sprite's only colour.
    std::vector<uint32_t> palette(256, Colour(0x000080));
    palette[1] = palette[3] = Colour(0x111111);
    palette[9] = Colour(0xFFFF00);
    std::vector<uint8_t> frame(FrameSize, 1);
    for (int y = 40; y < 56; ++y)
      for (int x = 100; x < 116; ++x) frame[y * ScreenWidth + x] = 9;
    FrameChanges changes;
    EXPECT_EQ(changes.Take(frame.data(), palette.data()), (std::vector<PixelBox>{{0, 0, 320, 200}}));
    c.change(frame, palette);
    EXPECT_EQ(changes.Take(frame.data(), palette.data()), c.changed);
    // Take also remembers what it was given, so the same frame asked about again must give
    // nothing.
    EXPECT_TRUE(changes.Take(frame.data(), palette.data()).empty()) << "the change was not taken";
    changes.ForceWhole();
    EXPECT_EQ(changes.Take(frame.data(), palette.data()), (std::vector<PixelBox>{{0, 0, 320, 200}}));
  }
}

}  // namespace

// The pointer's two conversions: a frame point is placed on the first window pixel that
// shows it, every window pixel of the picture shows a frame pixel, and the left and top
// neighbours of a placed pixel show the frame pixel before.
TEST(FramePoints, WindowAndFramePixelsMapBothWays) {
  // All these pictures are at least 320x200, so each frame pixel has a window pixel of its own; in
  // a smaller one the way back could not hold for every column.
  for (auto [windowW, windowH] : {std::pair{320, 240}, {960, 720}, {1000, 700}, {333, 999}, {1920, 1080}}) {
    SCOPED_TRACE(std::to_string(windowW) + "x" + std::to_string(windowH));
    const PixelBox picture = PictureBox(windowW, windowH);
    for (int f = 0; f < ScreenWidth; ++f) {
      // The row runs along with the column and wraps at 200, so one loop visits all columns and
      // all rows.
      const FramePoint at = WindowAt(picture, f, f % ScreenHeight);
      ASSERT_EQ(FrameAt(picture, at.x, at.y), (FramePoint{f, f % ScreenHeight}));
      const FramePoint before = FrameAt(picture, at.x - 1, at.y - 1);
      ASSERT_EQ(before.x, f - 1);
      ASSERT_EQ(before.y, f % ScreenHeight - 1);
    }
    EXPECT_EQ(FrameAt(picture, picture.x, picture.y), (FramePoint{0, 0}));
    EXPECT_EQ(FrameAt(picture, picture.x + picture.w - 1, picture.y + picture.h - 1),
              (FramePoint{ScreenWidth - 1, ScreenHeight - 1}));
    // Left of and above the picture lies outside the frame.
    EXPECT_EQ(FrameAt(picture, picture.x - 1, picture.y - 1).x, -1);
    // The conversion has to round down, not towards zero: -1 * 320 / 960 in integer division is 0,
    // which would place a point in the bar on the frame's first column.
    EXPECT_EQ(FrameAt(picture, picture.x - 1, picture.y - 1).y, -1);
  }
}
