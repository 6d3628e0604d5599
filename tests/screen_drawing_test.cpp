// Frames, panels, hit boxes, the font and the pointer, drawn into BackBuffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/scripted_platform.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/pointer.h"
#include "support/frame_png.h"

namespace {

// Fields that are not set keep their defaults, so such a script entry changes the buttons and
// leaves the pointer and the keys alone.
ScriptInput Buttons(uint8_t buttons) {
  ScriptInput input;
  input.buttons = buttons;
  return input;
}

// Rows are stored one after another, so (x, y) is at y * ScreenWidth + x. There is no range check:
// an x past the right edge lands in the next row. The reference lets tests write a pixel as well
// as read it.
uint8_t& Pixel(uint8_t* frame, int x, int y) { return frame[y * ScreenWidth + x]; }

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frames are globals that outlive a single test, so they are allocated by the first test
    // and reused by the later ones. The fills below are what give each test a fresh start.
    if (PictureBuffer == nullptr) AllocateFrames();
    // The two fills must differ from each other and from the drawn colours. A panel interior then
    // shows 3 + 64 = 67, which cannot be mistaken for the background 7 or the line colour 95.
    std::memset(PictureBuffer, 3, FrameSize);
    std::memset(BackBuffer, 7, FrameSize);
    // The backend is installed as a plain pointer to a member of the fixture, so TearDown has to
    // take it out again before the fixture is destroyed.
    SetPlatformBackend(&platform);
    CutFont();
  }
  void TearDown() override {
    if (HasFailure()) {
      // A palette that tells neighbouring indices apart, for looking at the failed frame.
      ScriptedPlatform::Palette palette;
      // Masking with 63 keeps each component within 0 to 63. Index 1 becomes (37, 11, 5) and index
      // 2 becomes (10, 22, 10), because 74 & 63 is 10.
      for (int i = 0; i < 256; ++i) {
        palette[i * 3] = static_cast<uint8_t>((i * 37) & 63);
        palette[i * 3 + 1] = static_cast<uint8_t>((i * 11) & 63);
        palette[i * 3 + 2] = static_cast<uint8_t>((i * 5) & 63);
      }
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      // The suite and test name form the file name, for instance
      // "Drawing.FlatPanelDrawsNoInterior", so frames of different failed tests stay apart.
      std::string path = SaveFailureFrame(std::string(test->test_suite_name()) + "." + test->name(),
                                          BackBuffer, palette.data());
      if (!path.empty()) std::printf("BackBuffer written to %s\n", path.c_str());
    }
    // This runs after passed and failed tests alike, and must come after the frame has been saved.
    SetPlatformBackend(nullptr);
  }

  // Every pixel of BackBuffer that is no longer the background colour 7.
  static std::vector<std::pair<int, int>> Changed() {
    // The scan goes row by row, so the list is ordered by y and then by x. Tests rely on this when
    // they take front() as the leftmost pixel of the top row and back() as the rightmost of the
    // bottom row. Something drawn in colour 7 would not be listed.
    std::vector<std::pair<int, int>> at;
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        if (Pixel(BackBuffer, x, y) != 7) at.emplace_back(x, y);
    return at;
  }

  ScriptedPlatform platform;
};

// ---- Frames and primitives

TEST_F(Drawing, FramesAreSeparateWholeFrames) {
  ASSERT_NE(PictureBuffer, nullptr);
  ASSERT_NE(BackBuffer, nullptr);
  // Either buffer may come first in memory, and they may touch, but they must not overlap.
  // Otherwise drawing into one would change the other.
  EXPECT_TRUE(PictureBuffer + FrameSize <= BackBuffer || BackBuffer + FrameSize <= PictureBuffer);
}

// For DrawPanel(x1, y1, x2, y2) the expected outer frame spans x1 to x2 + 4 and y1 to y2, here 192
// to 234 and 185 to 197. The inner frame lies two pixels further in on each side, and the interior
// starts three pixels in, at 195 and 188.
TEST_F(Drawing, PanelFrameRingAndInterior) {
  // Something already drawn where the interior goes is covered by the picture's tint.
  Pixel(BackBuffer, 200, 190) = 150;
  DrawPanel(192, 185, 230, 197, BackBuffer);
  // The scanned window is larger than the panel, so lines that run a few pixels too far are caught
  // with their position.
  for (int y = 180; y <= 202 && y < ScreenHeight; ++y)
    for (int x = 185; x <= 240; ++x) {
      bool outer = ((y == 185 || y == 197) && x >= 192 && x <= 234) ||
                   ((x == 192 || x == 234) && y >= 185 && y <= 197);
      bool inner = ((y == 187 || y == 195) && x >= 194 && x <= 232) ||
                   ((x == 194 || x == 232) && y >= 188 && y <= 194);
      bool interior = x >= 195 && x <= 231 && y >= 188 && y <= 194;
      // The pixel set to 150 above lies in the interior and must read 67 as well: the tint is
      // computed from PictureBuffer, not from what BackBuffer held.
      int expected = outer || inner ? 95 : interior ? 3 + 64 : 7;
      ASSERT_EQ(Pixel(BackBuffer, x, y), expected) << "at (" << x << ", " << y << ")";
    }
  // The untouched ring: row 186, row 196, column 193, column 233.
  for (int x = 193; x <= 233; ++x) EXPECT_EQ(Pixel(BackBuffer, x, 186), 7);
  for (int x = 193; x <= 233; ++x) EXPECT_EQ(Pixel(BackBuffer, x, 196), 7);
  for (int y = 186; y <= 196; ++y) EXPECT_EQ(Pixel(BackBuffer, 193, y), 7);
  for (int y = 186; y <= 196; ++y) EXPECT_EQ(Pixel(BackBuffer, 233, y), 7);
  // The terms are the outer rows (192 to 234 is 43 pixels), the outer sides without corners, the
  // inner rows, the inner sides and the 37 by 7 interior, 459 in total. Counting over the whole
  // frame also catches stray pixels outside the window scanned above.
  EXPECT_EQ(Changed().size(), 2u * 43 + 2u * 11 + 2u * 39 + 2u * 7 + 37u * 7);
}

// The tint is an addition of 64 in eight bits: 191 gives 255, 192 gives 0 and 200 gives 264 - 256
// = 8. A saturating addition would fail the last three cases.
TEST_F(Drawing, PanelTintWrapsModulo256) {
  struct Case {
    uint8_t picture, shown;
  } cases[] = {{0, 64}, {31, 95}, {191, 255}, {192, 0}, {200, 8}, {255, 63}};
  for (const Case& c : cases) {
    // Only the picture is refilled. The previous panel may stay in BackBuffer because the next
    // interior overwrites it.
    std::memset(PictureBuffer, c.picture, FrameSize);
    DrawPanel(10, 10, 30, 30, BackBuffer);
    EXPECT_EQ(Pixel(BackBuffer, 20, 20), c.shown) << int(c.picture);
  }
}

TEST_F(Drawing, FlatPanelDrawsNoInterior) {
  // y1 + 3 > y2 - 3: the inner side lines and the interior are empty ranges.
  DrawPanel(10, 10, 20, 14, BackBuffer);
  // Row 13 lies between the inner line on row 12 and the outer line on row 14. An interior loop
  // that ran at least once would tint it.
  for (int x = 13; x <= 21; ++x) EXPECT_EQ(Pixel(BackBuffer, x, 13), 7) << x;
  // Both inner horizontal lines fall on row 12, since 10 + 2 equals 14 - 2. Their ends are at x1 +
  // 2 = 12 and x2 + 2 = 22.
  EXPECT_EQ(Pixel(BackBuffer, 12, 12), 95);
  EXPECT_EQ(Pixel(BackBuffer, 22, 12), 95);
}

// A position on a border line is outside. For the box from 199 to 235 the accepted x values are
// therefore 200 to 234.
TEST_F(Drawing, MouseInIsStrictOnAllFourSides) {
  struct Case {
    int16_t x1, y1, x2, y2;
    // The position is unsigned while the bounds are signed, so the comparison has to take place in
    // a wider type. Read as a signed 16-bit value, 65535 would be -1 and would wrongly fall
    // between -5 and 10.
    uint16_t mx, my;
    bool in;
  } cases[] = {
      {199, 169, 235, 200, 199, 180, false}, {199, 169, 235, 200, 200, 180, true},
      {199, 169, 235, 200, 234, 180, true},  {199, 169, 235, 200, 235, 180, false},
      {199, 169, 235, 200, 210, 169, false}, {199, 169, 235, 200, 210, 170, true},
      {199, 169, 235, 200, 210, 199, true},  {199, 169, 235, 200, 210, 200, false},
      // Negative bounds compare as signed; a large unsigned position stays large.
      {-5, -5, 10, 10, 0, 0, true},          {-5, -5, 10, 10, 65535, 0, false},
      {-5, -5, 10, 10, 0, 65535, false},     {-1, -1, 0, 0, 0, 0, false},
      {-32768, -32768, 32767, 32767, 32767, 0, false},
      {-32768, -32768, 32767, 32767, 32766, 32766, true},
  };
  for (const Case& c : cases) {
    // The globals are set directly instead of through the scripted mouse, which allows positions
    // far outside the screen.
    MouseX = c.mx;
    MouseY = c.my;
    EXPECT_EQ(MouseIn(c.x1, c.y1, c.x2, c.y2), c.in)
        << "box (" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ") at (" << c.mx
        << ", " << c.my << ")";
  }
}

// ---- Font

// The cells of the printable codes and of the box-drawing stroke, one hex digit per row.
struct FontCell {
  int code;
  // The highest digit is the top row, and the highest bit of a digit is the leftmost column. In
  // 0x4EE40400 the first digit 4 is ".#.." and the second digit E is "###.".
  uint32_t rows;
};
constexpr FontCell ListedCells[] = {
    {33, 0x4EE40400},  {34, 0xAA000000},  {35, 0xAEAAEA00},  {36, 0x6C46C000},  {37, 0xA2448A00},
    {38, 0x04A6A600},  {39, 0x24000000},  {40, 0x24884200},  {41, 0x84224800},  {42, 0x0A4A0000},
    {43, 0x04E40000},  {44, 0x00000480},  {45, 0x00E00000},  {46, 0x00000400},  {47, 0x22448800},
    {48, 0x04AAA400},  {49, 0x04C44E00},  {50, 0x0C248E00},  {51, 0x0C242C00},  {52, 0x08AE2200},
    {53, 0x0E8C2C00},  {54, 0x048CA400},  {55, 0x0E244800},  {56, 0x04A4A400},  {57, 0x04A62400},
    {58, 0x00400400},  {59, 0x00400480},  {60, 0x02484200},  {61, 0x00E0E000},  {62, 0x08424800},
    {63, 0x4A240400},  {64, 0x4AAC8600},  {65, 0x04AEAA00},  {66, 0x0CACAC00},  {67, 0x06888600},
    {68, 0x0CAAAC00},  {69, 0x0E8C8E00},  {70, 0x0E8C8800},  {71, 0x068AA600},  {72, 0x0AAEAA00},
    {73, 0x04444400},  {74, 0x02222480},  {75, 0x0AACAA00},  {76, 0x08888600},  {77, 0x0AEAAA00},
    {78, 0x0CAAAA00},  {79, 0x04AAA400},  {80, 0x0CAC8800},  {81, 0x04AAE600},  {82, 0x0CACAA00},
    {83, 0x06842C00},  {84, 0x0E444400},  {85, 0x0AAAA600},  {86, 0x0AAAA400},  {87, 0x0AAAEA00},
    {88, 0x0AA4AA00},  {89, 0x0AA44400},  {90, 0x0E248E00},  {91, 0xE8888E00},  {92, 0x88442200},
    {93, 0xE2222E00},  {94, 0x4A000000},  {95, 0x00000E00},  {96, 0x42000000},  {97, 0x004AA600},
    {98, 0x08CAAC00},  {99, 0x00688600},  {100, 0x026AA600}, {101, 0x006A8600}, {102, 0x048C8800},
    {103, 0x006A62C0}, {104, 0x088CAA00}, {105, 0x04044400}, {106, 0x04044480}, {107, 0x08ACAA00},
    {108, 0x08888600}, {109, 0x00CEAA00}, {110, 0x00CAAA00}, {111, 0x004AA400}, {112, 0x00CAC880},
    {113, 0x006A6220}, {114, 0x00AC8800}, {115, 0x00682E00}, {116, 0x04E44200}, {117, 0x00AAAE00},
    {118, 0x00AAA400}, {119, 0x00AAEA00}, {120, 0x00A4AA00}, {121, 0x00AA62C0}, {122, 0x00E28E00},
    {123, 0x24484420}, {124, 0x44404440}, {125, 0x84424480}, {126, 0xA4000000}, {196, 0x00F00000},
};

// The cell is turned into eight lines of text so that a failed comparison prints both shapes
// readably. Any nonzero table entry counts as ink.
std::string CellPicture(int code) {
  std::string picture;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 4; ++column) picture += FontTable[code][row][column] ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

std::string HexPicture(uint32_t rows) {
  std::string picture;
  for (int row = 0; row < 8; ++row) {
    // Row 0 is taken from bits 28 to 31 and row 7 from bits 0 to 3. The column loop then reads the
    // digit from bit 3 down to bit 0, which gives the same left-to-right order as CellPicture.
    unsigned digit = (rows >> (28 - 4 * row)) & 0xF;
    for (int column = 0; column < 4; ++column) picture += (digit >> (3 - column)) & 1 ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

TEST_F(Drawing, FontCellsMatchTheListedShapes) {
  for (const FontCell& cell : ListedCells)
    EXPECT_EQ(CellPicture(cell.code), HexPicture(cell.rows)) << "code " << cell.code;
  for (int code : {0, 1, 9, 10, 13, 31, 32, 255})
    EXPECT_EQ(CellPicture(code), HexPicture(0)) << "code " << code;
  // The spacing column and row stay empty for all printable codes.
  for (int code = 33; code <= 126; ++code) {
    for (int row = 0; row < 8; ++row) EXPECT_EQ(FontTable[code][row][3], 0) << code;
    for (int column = 0; column < 4; ++column) EXPECT_EQ(FontTable[code][7][column], 0) << code;
  }
}

TEST_F(Drawing, FontHasShapesForTheBoxAndShadeCodes) {
  // The exact shapes in this range are left open apart from code 196 in the list above. A cell
  // merely must not be blank.
  for (int code = 176; code <= 223; ++code) {
    int ink = 0;
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 4; ++column) ink += FontTable[code][row][column] != 0;
    EXPECT_GT(ink, 0) << "code " << code;
  }
  // Vertical strokes run through all eight rows so that they join the cell below.
  for (int code : {179, 180, 186, 195, 197, 219})
    for (int row = 0; row < 8; ++row) {
      // Ink in any column is enough, so this checks that the stroke has no gap, not where in the
      // cell it stands.
      bool any = false;
      for (int column = 0; column < 4; ++column) any = any || FontTable[code][row][column];
      EXPECT_TRUE(any) << "code " << code << " row " << row + 1;
    }
}

TEST_F(Drawing, GlyphCellCoversColumnsXPlus1ToXPlus4AndRowsYPlus1ToYPlus8) {
  // The full block has ink in each of its 4 by 8 pixels, so the changed pixels show the exact
  // extent of a cell.
  DrawGlyph(10, 20, 219, 62);  // the full block
  auto changed = Changed();
  // This has to be a fatal check, because front() and back() on an empty list would be undefined.
  ASSERT_EQ(changed.size(), 32u);
  EXPECT_EQ(changed.front(), std::make_pair(11, 21));
  EXPECT_EQ(changed.back(), std::make_pair(14, 28));
  EXPECT_EQ(Pixel(BackBuffer, 12, 24), 62);
}

TEST_F(Drawing, TextAdvancesFourColumnsPerCharacterSpacesIncluded) {
  DrawText(10, 20, 31, "a b");
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      int expected = 7;
      if (y >= 21 && y <= 28 && x >= 11 && x <= 14 && FontTable['a'][y - 21][x - 11]) expected = 31;
      // The "b" is the third character, so its cell starts at 10 + 1 + 2 * 4 = 19. Columns 15 to
      // 18 belong to the space and must keep the background.
      if (y >= 21 && y <= 28 && x >= 19 && x <= 22 && FontTable['b'][y - 21][x - 19]) expected = 31;
      ASSERT_EQ(Pixel(BackBuffer, x, y), expected) << "at (" << x << ", " << y << ")";
    }
}

TEST_F(Drawing, ControlCodesDrawNothingButAdvance) {
  std::string text;
  // The string starts with a zero byte, so DrawText has to go by the length of the string and may
  // not stop at a terminator.
  for (int code = 0; code < 32; ++code) text += static_cast<char>(code);
  DrawText(0, 50, 31, text);
  EXPECT_TRUE(Changed().empty());
  DrawText(0, 50, 31, text + "!");
  auto changed = Changed();
  ASSERT_FALSE(changed.empty());
  // Thirty-two skipped characters move the text by 128 columns. The cell of "!" starts at 129, and
  // its top row has ink in the second column, x = 130.
  EXPECT_EQ(changed.front().first, 32 * 4 + 2);  // the stroke of "!" is in cell column 2
}

TEST_F(Drawing, UnderscoreIsThreePixelsOnCellRowSix) {
  DrawText(100, 60, 31, "_");
  auto changed = Changed();
  // The ink of code 95 is the sixth digit of its entry, so it lies on y = 60 + 6. The digit E
  // leaves the fourth column empty, so neighbouring underscores do not touch.
  EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{101, 66}, {102, 66}, {103, 66}}));
}

TEST_F(Drawing, BoxStrokeRunDrawsOneUnbrokenLine) {
  // Where char is signed, this value is negative. It must still select entry 196 of the font.
  DrawText(50, 40, 23, std::string(10, static_cast<char>(196)));
  auto changed = Changed();
  ASSERT_EQ(changed.size(), 40u);
  // The stroke fills the third row of the cell across its full width of four, so ten cells cover x
  // = 51 to 90 on y = 40 + 3 without a gap.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(changed[i], std::make_pair(51 + i, 43));
}

TEST_F(Drawing, DrawingNearTheFrameEndStaysInsideTheFrame) {
  // Linear addressing may carry a pixel into the next row, but never past the frame.
  DrawText(300, 195, 31, std::string(255, '#'));
  DrawPanel(300, 190, 330, 210, BackBuffer);
  MouseX = 315;
  MouseY = 195;
  PointerCycle cycle;
  DrawPointer(cycle);
  // The left side of the panel is still drawn on the rows that exist, although the panel's bottom
  // at 210 is below the screen.
  EXPECT_EQ(Pixel(BackBuffer, 300, 196), 95);
}

// ---- Pointer

class Pointer : public Drawing {
 protected:
  void SetUp() override {
    // The base has to run first, as it prepares the frames and installs the backend that
    // DrawPointer works with.
    Drawing::SetUp();
    cycle = {};
    // The position is a global and would otherwise carry over from an earlier test. At 100 the
    // sprite lies wholly inside the frame.
    MouseX = 100;
    MouseY = 100;
  }
  PointerCycle cycle;
  std::array<uint8_t, 3> Entry(int index) const {
    // The palette is flat with red, green and blue for each entry, so entry 40 starts at byte 120.
    const auto& p = platform.CurrentPalette();
    return {p[index * 3], p[index * 3 + 1], p[index * 3 + 2]};
  }
  // Which of entries 40..42 is lit, checking the whole cycle state of one colour.
  int BrightRing(bool blue) const {
    uint8_t ring = blue ? 40 : 48;
    // The result stays -1 when no ring is lit, which matches none of the expected entries.
    int bright = -1;
    for (int i = 40; i <= 43; ++i) {
      auto e = Entry(i);
      auto lit = blue ? std::array<uint8_t, 3>{0, 0, 63} : std::array<uint8_t, 3>{0, 63, 0};
      auto dim = blue ? std::array<uint8_t, 3>{0, 0, ring} : std::array<uint8_t, 3>{0, ring, 0};
      // Entry 43 may never be the bright one. If it were lit, it would go to the comparison with
      // the dim colour and fail there.
      if (e == lit && i != 43) {
        EXPECT_EQ(bright, -1) << "two bright rings";
        bright = i;
      } else {
        EXPECT_EQ(e, dim) << "entry " << i;
      }
    }
    // Entry 37 takes part in the change of colour but not in the cycle: its level is 32 whichever
    // ring is bright.
    EXPECT_EQ(Entry(37), (blue ? std::array<uint8_t, 3>{0, 0, 32} : std::array<uint8_t, 3>{0, 32, 0}));
    return bright;
  }
};

TEST_F(Pointer, BrightRingStepsByFrameNumber) {
  for (int frame = 1; frame <= 43; ++frame) {
    DrawPointer(cycle);
    // The first phase lasts six frames and the later ones seven, so the changes come at frames 7,
    // 14, 21, 28, 35 and 42. No retrace is waited for, which shows that the cycle counts calls of
    // DrawPointer.
    int expected = frame <= 6 ? 40 : frame <= 13 ? 41 : frame <= 20 ? 42 : frame <= 27 ? 40
                   : frame <= 34 ? 41 : frame <= 41 ? 42 : 40;
    ASSERT_EQ(BrightRing(false), expected) << "frame " << frame;
  }
}

TEST_F(Pointer, AnyButtonTurnsItBlueInThatFrame) {
  // There is one entry for each of the five frames. The values 2, 4 and 1 test each button bit
  // alone, and the final 0 checks that the colour returns to green.
  platform.Add(Buttons(0)).Add(Buttons(2)).Add(Buttons(4)).Add(Buttons(1)).Add(Buttons(0));
  DrawPointer(cycle);
  EXPECT_EQ(BrightRing(false), 40);
  for (bool blue : {true, true, true, false}) {
    WaitRetrace();
    DrawPointer(cycle);
    // Five draws stay within the first six-frame phase, so entry 40 remains the bright one and the
    // colour does not restart the cycle.
    EXPECT_EQ(BrightRing(blue), 40) << "retrace " << platform.retraces;
  }
  // Each frame writes 37 and 40..43 with the bright ring rewritten after them.
  EXPECT_EQ(platform.paletteWrites.size(), 5u * 6);
}

TEST_F(Pointer, SpriteEndsAtTheLastPixelAndZerosAreTransparent) {
  // The sprite is 17 pixels wide and high, so from (303, 183) it reaches exactly column 319 and
  // row 199.
  MouseX = 303;
  MouseY = 183;
  DrawPointer(cycle);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      int expected = 7;
      // A zero in the sprite leaves the background 7 in place.
      if (x >= 303 && y >= 183 && PointerSprite[y - 183][x - 303] != 0) expected = PointerSprite[y - 183][x - 303];
      ASSERT_EQ(Pixel(BackBuffer, x, y), expected) << "at (" << x << ", " << y << ")";
    }
  EXPECT_EQ(Pixel(BackBuffer, 319, 191), 40);  // the outer ring's right arc on the last column
  EXPECT_EQ(Pixel(BackBuffer, 306, 199), 30);  // a bracket on the last row
}

TEST_F(Pointer, SpriteIsSymmetricAroundItsCentre) {
  // The counters cover the values 0 to 42. The sprite may hold larger values, so the check below
  // keeps the index in range.
  int rings[43] = {};
  for (int j = 0; j < 17; ++j)
    for (int i = 0; i < 17; ++i) {
      EXPECT_EQ(PointerSprite[j][i], PointerSprite[j][16 - i]) << j << "," << i;
      EXPECT_EQ(PointerSprite[j][i], PointerSprite[16 - j][i]) << j << "," << i;
      if (PointerSprite[j][i] < 43) ++rings[PointerSprite[j][i]];
    }
  // The centre is transparent, so the picture under the middle of the pointer stays visible.
  EXPECT_EQ(PointerSprite[8][8], 0);
  EXPECT_EQ(rings[40], 20);
  EXPECT_EQ(rings[41], 12);
  EXPECT_EQ(rings[42], 4);
  EXPECT_EQ(rings[37], 24);  // both ends of every arc
}

}  // namespace
