// The category menu and the three lists, driven through the program's own frame loop.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "editor/screens.h"
#include "platform/scripted/scripted_platform.h"
#include "rules/tables.h"
#include "screen/frames.h"
#include "store/settings.h"
#include "support/editor_run.h"
#include "support/files.h"
#include "support/screen_text.h"
#include "support/scripted_run.h"

namespace {

// One frame of a scripted session: where the pointer is, whether the button is down, and
// the screen state and pause that the frame must end with. A step that turns a page (it
// pauses) is a click of its own: after a held step the button is let go for a frame first.
struct Step {
  int x, y;
  bool press;
  // The four numbers are the open menu, the selected item, the vehicle list page and the building
  // list page. {2, 26, 1, 0} is the vehicle list on its second page with object 26 selected.
  EditorState after;
  // A turned page costs 100 ms. A frame in which both More rows act costs 200.
  int pauseMs = 0;  // DelayMs time spent in the frame
};

// The steps run in one program session, so each starts from the state the step before it left.
struct Session {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const Session& c, std::ostream* os) { *os << c.name; }

// Pointer spots (top-left of the sprite): category entries, list rows, fixed rows.
constexpr int EntryX = 30, ListX = 80;
// Each spot lies inside its entry's band, which is 28 to 36 for the first entry, 38 to 46 for the
// second and 48 to 56 for the third. The rows 37, 47 and 57 belong to no entry.
constexpr int InfantryY = 35, VehiclesY = 45, BuildingsY = 55;
// Row 1 is drawn at 33 and row 14 at 150. RowY then gives 29 for row 1, the middle of its press
// band 26 to 32.
constexpr int RowTextY(int r) { return 9 * r + 24; }
// Row r's spot: the sprite's centre, 8 below and right of it, on the middle of the name.
constexpr int RowY(int r) { return RowTextY(r) - 4; }
// These values are picked so that one fixed row reacts at a time. The bands overlap nearby: on the
// middle building page 155 hits both More rows, and 163 hits the lower More row and Back together.
constexpr int UpperMoreY = 154, LowerMoreY = 159, BackY = 167;

// Rows map to objects by the page's offset. On vehicle page 1 the offset is 14, so row 12 selects
// 26, while rows 13 and 14 are empty and leave the selection alone. On building page 2 the offset
// is 27, so row 5 selects 32. At 155 on building page 1 one More row goes forward and the other
// back, so the page stays 1 although the frame pauses for 200 ms.
const Session Sessions[] = {
    {"EntriesOpenTheirLists",
     {{EntryX, InfantryY, true, {1, 0, 0, 0}},
      {EntryX, VehiclesY, true, {2, 0, 0, 0}},
      {EntryX, BuildingsY, true, {3, 0, 0, 0}}}},
    {"RowsBetweenEntriesAreInert",
     {{EntryX, 37, true, {0, 0, 0, 0}},
      {EntryX, 47, true, {0, 0, 0, 0}},
      {EntryX, 28, true, {1, 0, 0, 0}},
      {EntryX, 47, true, {1, 0, 0, 0}},
      {EntryX, 38, true, {2, 0, 0, 0}},
      {EntryX, 37, true, {2, 0, 0, 0}},
      {EntryX, 56, true, {3, 0, 0, 0}},
      {EntryX, 57, true, {3, 0, 0, 0}}}},
    {"EntryBoxIsStrict",
     {{25, InfantryY, true, {0, 0, 0, 0}},
      {60, InfantryY, true, {0, 0, 0, 0}},
      {26, 27, true, {0, 0, 0, 0}},
      {59, 36, true, {1, 0, 0, 0}}}},
    {"HoverAloneChangesNothing",
     {{EntryX, VehiclesY, false, {0, 0, 0, 0}},
      {EntryX, VehiclesY, true, {2, 0, 0, 0}},
      {ListX, RowY(4), false, {2, 0, 0, 0}}}},
    {"RowSelectsAndEntryClosesThePage",
     {{EntryX, VehiclesY, true, {2, 0, 0, 0}},
      {ListX, RowY(3), true, {2, 3, 0, 0}},
      {ListX, RowY(3), true, {2, 3, 0, 0}},
      {ListX, RowY(14), true, {2, 14, 0, 0}},
      {EntryX, VehiclesY, true, {2, 0, 0, 0}}}},
    {"RowBoxesAreStrict",
     {{EntryX, InfantryY, true, {1, 0, 0, 0}},
      {ListX, 25, true, {1, 0, 0, 0}},
      {ListX, 26, true, {1, 1, 0, 0}},
      {ListX, 35, true, {1, 2, 0, 0}},
      {ListX, 33, true, {1, 2, 0, 0}},
      {ListX, 32, true, {1, 1, 0, 0}},
      {ListX, 34, true, {1, 1, 0, 0}},
      {62, RowY(2), true, {1, 1, 0, 0}},
      {122, RowY(2), true, {1, 1, 0, 0}},
      {121, RowY(2), true, {1, 2, 0, 0}},
      {ListX, RowY(14), true, {1, 14, 0, 0}}}},
    {"InfantryBackClosesListAndPage",
     {{EntryX, InfantryY, true, {1, 0, 0, 0}},
      {ListX, RowY(5), true, {1, 5, 0, 0}},
      {ListX, LowerMoreY, true, {1, 5, 0, 0}},
      {ListX, BackY, true, {0, 0, 0, 0}}}},
    {"VehicleMoreKeepsThePageOpen",
     {{EntryX, VehiclesY, true, {2, 0, 0, 0}},
      {ListX, RowY(3), true, {2, 3, 0, 0}},
      {ListX, LowerMoreY, true, {2, 3, 1, 0}, 100},
      {ListX, RowY(1), false, {2, 3, 1, 0}},
      {ListX, RowY(12), true, {2, 26, 1, 0}},
      {ListX, RowY(13), true, {2, 26, 1, 0}},
      {ListX, RowY(14), true, {2, 26, 1, 0}},
      {ListX, RowY(1), true, {2, 15, 1, 0}},
      {ListX, LowerMoreY, true, {2, 15, 0, 0}, 100},
      {ListX, LowerMoreY, true, {2, 15, 1, 0}, 100}}},
    {"VehicleBackAndMoreActTogetherAt163",
     {{EntryX, VehiclesY, true, {2, 0, 0, 0}},
      {ListX, RowY(2), true, {2, 2, 0, 0}},
      {ListX, 163, true, {0, 0, 1, 0}, 100},
      {ListX, 163, true, {0, 0, 1, 0}}}},
    {"BuildingPagesForwardAndBack",
     {{EntryX, BuildingsY, true, {3, 0, 0, 0}},
      {ListX, UpperMoreY, true, {3, 0, 0, 0}},
      {ListX, LowerMoreY, true, {3, 0, 0, 1}, 100},
      {ListX, RowY(13), true, {3, 27, 0, 1}},
      {ListX, UpperMoreY, true, {3, 27, 0, 2}, 100},
      {ListX, RowY(5), true, {3, 32, 0, 2}},
      {ListX, RowY(6), true, {3, 32, 0, 2}},
      {ListX, UpperMoreY, true, {3, 32, 0, 2}},
      {ListX, LowerMoreY, true, {3, 32, 0, 1}, 100},
      {ListX, LowerMoreY, true, {3, 32, 0, 0}, 100},
      {ListX, LowerMoreY, true, {3, 32, 0, 1}, 100},
      {ListX, LowerMoreY, true, {3, 32, 0, 0}, 100}}},
    {"BuildingBothMoreRowsAt155",
     {{EntryX, BuildingsY, true, {3, 0, 0, 0}},
      {ListX, LowerMoreY, true, {3, 0, 0, 1}, 100},
      {ListX, 155, true, {3, 0, 0, 1}, 200},
      {ListX, 155, true, {3, 0, 0, 1}, 200}}},
    {"HeldMoreTurnsOnce",
     {{EntryX, VehiclesY, true, {2, 0, 0, 0}},
      {ListX, LowerMoreY, true, {2, 0, 1, 0}, 100},
      {ListX, LowerMoreY, true, {2, 0, 1, 0}},
      {ListX, LowerMoreY, true, {2, 0, 1, 0}}}},
    {"BuildingBackAndMoreAt163",
     {{EntryX, BuildingsY, true, {3, 0, 0, 0}},
      {ListX, 163, true, {0, 0, 0, 1}, 100}}},
    {"PagesKeptWhileClosed",
     {{EntryX, BuildingsY, true, {3, 0, 0, 0}},
      {ListX, LowerMoreY, true, {3, 0, 0, 1}, 100},
      {ListX, UpperMoreY, true, {3, 0, 0, 2}, 100},
      {ListX, BackY, true, {0, 0, 0, 2}},
      {EntryX, VehiclesY, true, {2, 0, 0, 2}},
      {ListX, LowerMoreY, true, {2, 0, 1, 2}, 100},
      {EntryX, InfantryY, true, {1, 0, 1, 2}},
      {EntryX, BuildingsY, true, {3, 0, 1, 2}},
      {ListX, RowY(1), true, {3, 28, 1, 2}},
      {EntryX, VehiclesY, true, {2, 0, 1, 2}},
      {ListX, RowY(1), true, {2, 15, 1, 2}}}},
    {"ListsIgnoreTheButtonWhenClosed",
     {{ListX, RowY(3), true, {0, 0, 0, 0}},
      {ListX, LowerMoreY, true, {0, 0, 0, 0}},
      {ListX, BackY, true, {0, 0, 0, 0}}}},
};

class MenuSessions : public testing::TestWithParam<Session> {};

// The whole session is scripted first, then the program runs once from title to Escape while a
// callback records state and time at each screen. The comparison comes after the run, which is why
// stepFrames has to predict the recorded frame in which each step lands.
TEST_P(MenuSessions, EachFrameEndsInItsState) {
  const Session& session = GetParam();
  TempDir dir;
  MakeProgramFile(dir.file("varnok"));
  // Declared after dir, so it is destroyed first, while the directory object still exists.
  ScopedCwd cwd(dir.path());

  ScriptedPlatform platform;
  struct Seen {
    EditorState state;
    uint64_t micros;
  };
  std::vector<Seen> seen;  // per frame from the title on: the state its pass ended in
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    // Screens shown before the first retrace are left out, so that index 0 is the title's frame.
    // The callback holds platform and seen by reference, and both must outlive the run.
    if (platform.retraces > 0) seen.push_back({CurrentEditorState(), platform.nowMicros});
  };
  ScriptInput title;
  // One typed key gets past the title. The pointer is parked at (150, 100), clear of the menu and
  // the list, so nothing is hovered before the first step.
  title.typeKeys = 1;
  title.move = std::make_pair(150, 100);
  platform.Add(title);
  std::vector<size_t> stepFrames;
  bool held = false;
  for (const Step& step : session.steps) {
    ScriptInput input;
    input.move = std::make_pair(step.x, step.y);
    // The buttons of input are not set yet at this point, so this adds a frame at the same spot
    // with the button up. It has to stay ahead of the next assignment.
    if (held && step.pauseMs > 0) platform.Add(input);
    input.buttons = step.press ? 1 : 0;
    platform.Add(input);
    // The first step lands in frame 1, after the title's frame 0. Later steps move on by one
    // frame, or by two when a release frame was put in front. In HeldMoreTurnsOnce the steps land
    // in frames 1, 3, 4 and 5. The old value of held is needed here, so it is updated afterwards.
    stepFrames.push_back(stepFrames.empty() ? 1 : stepFrames.back() + 1 + (held && step.pauseMs > 0));
    held = step.press;
  }
  ScriptInput escape;
  // Scan code 1 is Esc, which ends the program.
  escape.scanCode = 1;
  escape.move = std::make_pair(150, 100);
  platform.Add(escape);

  ASSERT_EQ(RunScripted(platform, dir.file("varnok")), 0);
  // The frames run from 0 to the last step's, so the Escape input must add no recorded screen. A
  // wrong count stops the test before seen is indexed, as every later frame number would be off.
  ASSERT_EQ(seen.size(), stepFrames.back() + 1);
  // The frame time is what a frame without a pause takes; a pause adds to it (give or
  // take the wait for the next retrace).
  uint64_t frameMicros = UINT64_MAX;
  // The shortest gap between two screens is taken as the plain frame time. This needs at least one
  // step without a pause in each session, and the opening click provides it.
  for (size_t i = 1; i < seen.size(); ++i) frameMicros = std::min(frameMicros, seen[i].micros - seen[i - 1].micros);
  for (size_t i = 0; i < session.steps.size(); ++i) {
    const Step& step = session.steps[i];
    const size_t frame = stepFrames[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + " at (" + std::to_string(step.x) + ", " +
                 std::to_string(step.y) + ")");
    EXPECT_EQ(seen[frame].state, step.after) << Describe(seen[frame].state);
    int64_t pause = int64_t(seen[frame].micros - seen[frame - 1].micros) - int64_t(frameMicros);
    // The tolerance is 20 ms in microseconds, so a 100 ms pause may measure 80000 to 120000 and
    // can't be mistaken for no pause or for 200 ms.
    EXPECT_NEAR(pause, step.pauseMs * 1000, 20000);
  }
}

INSTANTIATE_TEST_SUITE_P(Transitions, MenuSessions, testing::ValuesIn(Sessions),
                         [](const auto& info) { return std::string(info.param.name); });

// Single passes of CategoryMenu into the back buffer, pointer and state set directly.
class MenuPixels : public testing::Test {
 protected:
  // platform_ is declared before harness_ and so exists when the harness is built on it. The empty
  // input leaves the button up, so passes only hover until a test adds a press.
  MenuPixels() : harness_(platform_) { platform_.Add(ScriptInput{}); }
  // Returns the shared back buffer, not a copy, so the next call overwrites what an earlier result
  // points to. Selection and building page are reset on each call, which keeps passes independent
  // of their order.
  const uint8_t* Pass(int menu, int x, int y, int vehiclePage = 0) {
    Screens.MenuState = static_cast<int16_t>(menu);
    Screens.SelectedItem = 0;
    Screens.VehicleListPage = static_cast<int16_t>(vehiclePage);
    Screens.BuildingListPage = 0;
    MouseX = static_cast<uint16_t>(x);
    MouseY = static_cast<uint16_t>(y);
    // Starting from the bare picture removes the ink of the previous pass, so the pixel
    // comparisons see what this pass drew.
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    CategoryMenu(Screens);
    return BackBuffer;
  }
  ScriptedPlatform platform_;
  ScreenHarness harness_;
};

TEST_F(MenuPixels, CategoryPanelFrameRingAndTint) {
  // The panel has an outer line on columns 20 and 66 and rows 30 and 70, a ring one pixel wide
  // that is left alone, then an inner line starting at 22 and 32 with the tinted area inside it.
  const uint8_t* f = Pass(0, 150, 100);
  for (int x = 20; x <= 66; ++x) {
    EXPECT_EQ(Pixel(f, x, 30), 95) << x;
    EXPECT_EQ(Pixel(f, x, 70), 95) << x;
  }
  for (int y = 30; y <= 70; ++y) {
    EXPECT_EQ(Pixel(f, 20, y), 95) << y;
    EXPECT_EQ(Pixel(f, 66, y), 95) << y;
  }
  for (int x = 22; x <= 64; ++x) EXPECT_EQ(Pixel(f, x, 32), 95) << x;
  EXPECT_EQ(Pixel(f, 30, 31), Pixel(PictureBuffer, 30, 31)) << "the ring keeps the picture";
  // The tint adds 64 in eight bits, so the sum is cut back to a byte before comparing: a picture
  // value of 200 would become 8.
  EXPECT_EQ(Pixel(f, 23, 33), static_cast<uint8_t>(Pixel(PictureBuffer, 23, 33) + 64));
  // The point (80, 30) is on the top edge of the list panel, which turns 95 as soon as a list is
  // open.
  EXPECT_EQ(Pixel(f, 80, 30), Pixel(PictureBuffer, 80, 30)) << "no list panel while none is open";
  EXPECT_NE(Pixel(f, 63, 39), 1) << "no arrow while no category is open";
}

TEST_F(MenuPixels, LabelUnderThePointerIsHighlighted) {
  const uint8_t* f = Pass(0, 30, 45);
  // Colour 31 is a plain label and 62 a lit one. Comparing the whole set also catches a label that
  // is lit in part.
  EXPECT_EQ(InkColours(f, PictureBuffer, 25, 35, 8), std::set<int>{31});
  EXPECT_EQ(InkColours(f, PictureBuffer, 25, 45, 8), std::set<int>{62});
  EXPECT_EQ(InkColours(f, PictureBuffer, 25, 55, 9), std::set<int>{31});
  // The button is up and nothing is selected, so the light on row 3 comes from hovering alone.
  f = Pass(2, ListX, RowY(3));
  EXPECT_EQ(InkColours(f, PictureBuffer, 73, RowTextY(3), 6), std::set<int>{62});
  EXPECT_EQ(InkColours(f, PictureBuffer, 73, RowTextY(2), 6), std::set<int>{31});
  EXPECT_EQ(InkColours(f, PictureBuffer, 73, 170, 10), std::set<int>{31});
  f = Pass(2, ListX, BackY);
  EXPECT_EQ(InkColours(f, PictureBuffer, 73, 170, 10), std::set<int>{62});
  EXPECT_EQ(InkColours(f, PictureBuffer, 73, RowTextY(3), 6), std::set<int>{31});
}

// The rows of a label's ink in the back buffer: colour 31 in columns x..x+width, from y on.
std::vector<int> InkRows(int x, int y, int width) {
  std::vector<int> rows;
  // A text cell is 8 rows high. Plain ink is looked for, so the pointer must be away from the
  // label in the pass before this call.
  for (int row = y; row < y + 8; ++row)
    if (CountColour(BackBuffer, x, row, x + width, row, 31) > 0) rows.push_back(row);
  return rows;
}

// A label reacts where the sprite's centre, 8 right of and below MouseX and MouseY, lies on
// its ink: every row of it from the top one down.
TEST_F(MenuPixels, ThePointersCentreOnAnyRowOfALabelOpensIt) {
  struct Label {
    const char* name;
    int menu, vehiclePage;  // the list open while it is pressed (0: none)
    int x, y;               // where it is drawn
    // A character is 4 pixels wide, which gives the label's width and its middle.
    int chars;
    EditorState opens;
  };
  const Label labels[] = {
      {"Infantry", 0, 0, 25, 35, 8, {1, 0, 0, 0}},
      {"Vehicles", 0, 0, 25, 45, 8, {2, 0, 0, 0}},
      {"Buildings", 0, 0, 25, 55, 9, {3, 0, 0, 0}},
      {"Attack dog", 1, 0, 73, RowTextY(1), 10, {1, 1, 0, 0}},
      {"Minigunner", 1, 0, 73, RowTextY(2), 10, {1, 2, 0, 0}},
      {"Grenadier", 1, 0, 73, RowTextY(3), 9, {1, 3, 0, 0}},
      {"Light tank", 2, 0, 73, RowTextY(2), 10, {2, 2, 0, 0}},
      {"last infantry row", 1, 0, 73, RowTextY(14), 10, {1, 14, 0, 0}},
      {"last row of vehicle page 2", 2, 1, 73, RowTextY(12), 10, {2, 26, 1, 0}},
  };
  ScriptInput press;
  press.buttons = 1;
  // The button stays down for the rest of the test. Each Pass sets the menu state anew, so every
  // spot is tried from the same start.
  platform_.Add(press);
  WaitRetrace();  // the frame with the button down begins
  for (const Label& label : labels) {
    SCOPED_TRACE(label.name);
    // This pass has the pointer off the labels and serves to find out which rows carry ink.
    Pass(label.menu, 150, 100, label.vehiclePage);
    const std::vector<int> ink = InkRows(label.x, label.y, 4 * label.chars);
    // Too little ink stops the test, as an empty list would let the loop below pass without trying
    // anything.
    ASSERT_GE(ink.size(), 5u);
    const int centreX = label.x + 2 * label.chars;
    for (int row : ink) {
      SCOPED_TRACE("centre on row " + std::to_string(row));
      // The centre is turned back into the sprite's top-left corner. Infantry starts at 25 with 8
      // characters, so its middle is 41 and MouseX becomes 33.
      Pass(label.menu, centreX - 8, row - 8, label.vehiclePage);
      EXPECT_EQ(CurrentEditorState(), label.opens) << Describe(CurrentEditorState());
    }
  }
}

// The highlight follows the press bands: category k lights for MouseY 10k + 18 .. 10k + 26,
// object row r for 9r + 17 .. 9r + 23; the rows between light nothing.
TEST_F(MenuPixels, HighlightBandsLieUnderTheLabels) {
  const int categoryY[] = {35, 45, 55};
  const int categoryChars[] = {8, 8, 9};
  // The range starts above the first band and ends below the last, so the gaps at 37 and 47 and
  // both outer edges are covered.
  for (int y = 12; y <= 70; ++y) {
    SCOPED_TRACE("MouseY " + std::to_string(y));
    const uint8_t* f = Pass(0, 30, y);
    for (int k = 1; k <= 3; ++k) {
      const bool lit = y >= 10 * k + 18 && y <= 10 * k + 26;
      EXPECT_EQ(InkColours(f, PictureBuffer, 25, categoryY[k - 1], categoryChars[k - 1]),
                std::set<int>{lit ? 62 : 31})
          << "category " << k;
    }
  }
  // The first four object bands are 26 to 32, 35 to 41, 44 to 50 and 53 to 59, with two dark rows
  // between neighbours.
  for (int y = 20; y <= 60; ++y) {
    SCOPED_TRACE("MouseY " + std::to_string(y));
    const uint8_t* f = Pass(1, ListX, y);
    for (int r = 1; r <= 4; ++r) {
      const bool lit = y >= 9 * r + 17 && y <= 9 * r + 23;
      EXPECT_EQ(InkColours(f, PictureBuffer, 73, RowTextY(r), 6), std::set<int>{lit ? 62 : 31}) << "row " << r;
    }
  }
}

TEST_F(MenuPixels, ArrowPointsFromTheOpenEntry) {
  for (int menu = 1; menu <= 3; ++menu) {
    SCOPED_TRACE(menu);
    // The arrow's cell has the same top as the entry's label: 35, 45 or 55.
    const int cy = 25 + 10 * menu;
    const uint8_t* f = Pass(menu, 150, 100);
    // Two dashes, 62..68 on the cell's third row, then the tip of the ">" at column 69.
    for (int x = 63; x <= 68; ++x) EXPECT_EQ(Pixel(f, x, cy + 4), 1) << x;
    EXPECT_EQ(Pixel(f, 69, cy + 4), 1);
    EXPECT_EQ(Pixel(f, 67, cy + 2), 1);
    EXPECT_EQ(Pixel(f, 68, cy + 3), 1);
    EXPECT_EQ(Pixel(f, 68, cy + 5), 1);
    EXPECT_EQ(Pixel(f, 67, cy + 6), 1);
    // The pixel above the tip must stay clear, or the head would be a block and not a point.
    EXPECT_NE(Pixel(f, 69, cy + 3), 1);
    for (int x = 70; x <= 134; ++x) EXPECT_EQ(Pixel(f, x, 30), 95) << "list panel top " << x;
    for (int other = 1; other <= 3; ++other) {
      // The other two entries are probed at the same spot of their own cells, so an arrow left at
      // a wrong entry is caught.
      if (other == menu) continue;
      EXPECT_NE(Pixel(f, 63, 25 + 10 * other + 4), 1) << other;
    }
  }
}

TEST(MenuPass, PressedCategoryIsDrawnInTheSamePass) {
  ScriptedPlatform platform;
  ScriptInput press;
  press.buttons = 1;
  // The press is scripted before the harness is built, so the button is already down when the
  // single pass runs.
  platform.Add(press);
  ScreenHarness harness(platform);
  Screens.MenuState = 0;
  Screens.SelectedItem = 0;
  MouseX = 30;
  MouseY = 45;
  std::memcpy(BackBuffer, PictureBuffer, FrameSize);
  CategoryMenu(Screens);
  EXPECT_EQ(Screens.MenuState, 2);
  // Row 182 is the bottom edge of the list panel. The tip at row 49 is the vehicle entry's, 45 +
  // 4. Both show that the new state is used for drawing at once and not a pass later.
  for (int x = 70; x <= 134; ++x) EXPECT_EQ(Pixel(BackBuffer, x, 182), 95) << x;
  EXPECT_EQ(Pixel(BackBuffer, 69, 49), 1);
  EXPECT_EQ(InkColours(BackBuffer, PictureBuffer, 73, RowTextY(1), 4), std::set<int>{31});
}

TEST_F(MenuPixels, LowerMoreRowPointsTheWayOfItsPage) {
  // ">" has its first stroke in the cell's first column, "<" in its third.
  const uint8_t* f = Pass(2, ListX, LowerMoreY, 0);
  EXPECT_EQ(Pixel(f, 74, 164), 62);
  EXPECT_NE(Pixel(f, 76, 164), 62);
  f = Pass(2, ListX, LowerMoreY, 1);
  EXPECT_EQ(Pixel(f, 76, 164), 62);
  EXPECT_NE(Pixel(f, 74, 164), 62);
  f = Pass(2, 150, 100, 1);
  EXPECT_EQ(Pixel(f, 76, 164), 31);
}

// Every list page: the names of its own objects row by row, empty rows below them, and
// the fixed rows of that page; each More row lights up in its own text.
TEST(ListPass, EachPageShowsItsObjectsAndFixedRows) {
  struct Case {
    const char* name;
    int menu, vehiclePage, buildingPage;
    const char* const* titles;
    // Titles count from 1, so row r shows titles[r + offset]. Building page 1 has offset 14 and 13
    // rows, objects 15 to 27, and page 2 goes on from 28 to 32.
    int offset, rows;
    const char* upper;  // nullptr: no upper More row
    const char* lower;  // nullptr: no lower More row
  } cases[] = {
      {"infantry", 1, 0, 0, InfantryTitles, 0, 14, nullptr, nullptr},
      {"vehicles 0", 2, 0, 0, VehicleTitles, 0, 14, nullptr, "> More ..."},
      {"vehicles 1", 2, 1, 0, VehicleTitles, 14, 12, nullptr, "< More ..."},
      {"buildings 0", 3, 0, 0, BuildingTitles, 0, 14, nullptr, "> More ..."},
      {"buildings 1", 3, 0, 1, BuildingTitles, 14, 13, "> More ...", "< More ..."},
      {"buildings 2", 3, 0, 2, BuildingTitles, 27, 5, nullptr, "< More ..."},
  };
  ScriptedPlatform platform;
  platform.Add(ScriptInput{});
  ScreenHarness harness(platform);
  auto pass = [](const Case& c, int x, int y) {
    Screens.MenuState = static_cast<int16_t>(c.menu);
    Screens.SelectedItem = 0;
    Screens.VehicleListPage = static_cast<int16_t>(c.vehiclePage);
    Screens.BuildingListPage = static_cast<int16_t>(c.buildingPage);
    MouseX = static_cast<uint16_t>(x);
    MouseY = static_cast<uint16_t>(y);
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    CategoryMenu(Screens);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the pointer away from the panel the rows are all expected in the plain colour.
    pass(c, 150, 100);
    for (int r = 1; r <= 14; ++r) {
      // For an empty row just the top four pixel rows are counted. On building page 1 row 14 is
      // empty and its cell starts at 150, while the upper More text begins at 154.
      if (r <= c.rows)
        EXPECT_TRUE(ShowsText(BackBuffer, 73, RowTextY(r), 31, c.titles[r + c.offset])) << "row " << r;
      else
        EXPECT_EQ(CountColour(BackBuffer, 73, RowTextY(r), 129, RowTextY(r) + 3, 31), 0) << "row " << r;
    }
    // Rows 158 to 161 are checked for a missing upper More row because they lie between the end of
    // row 14's text at 157 and the lower More text at 162.
    if (c.upper)
      EXPECT_TRUE(ShowsText(BackBuffer, 73, 154, 31, c.upper));
    else
      EXPECT_EQ(CountColour(BackBuffer, 73, 158, 129, 161, 31), 0) << "no upper More row";
    if (c.lower)
      EXPECT_TRUE(ShowsText(BackBuffer, 73, 162, 31, c.lower));
    else
      EXPECT_EQ(CountColour(BackBuffer, 73, 162, 129, 169, 31), 0) << "no lower More row";
    EXPECT_TRUE(ShowsText(BackBuffer, 73, 170, 31, "  Back ..."));
    EXPECT_EQ(Screens.MenuState, c.menu) << "nothing pressed";

    if (c.upper) {
      // At 150 the sprite's centre is on 158, inside the upper text's cell, and the pointer is
      // just past row 14's band, which ends at 149.
      pass(c, ListX, 150);
      EXPECT_TRUE(ShowsText(BackBuffer, 73, 154, 62, c.upper));
    }
    if (c.lower) {
      pass(c, ListX, 160);
      EXPECT_TRUE(ShowsText(BackBuffer, 73, 162, 62, c.lower));
    }
  }
}

}  // namespace
