// The number prompt: entry rules, its own frames over the editor screens, the pointer.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include <cstring>

#include "editor/screens.h"
#include "screen/frames.h"
#include "screen/prompt.h"
#include "screen/scan_codes.h"
#include "screen/scripted_platform.h"
#include "support/editor_run.h"

namespace {

constexpr const char* PriceText = "Enter Price: (-999..9999)";

constexpr uint8_t Key(int digit) { return static_cast<uint8_t>(digit == 0 ? ScanZero : ScanOne + digit - 1); }
constexpr uint8_t Release(int digit) { return static_cast<uint8_t>(Key(digit) | BreakBit); }
constexpr uint8_t Minus = ScanMinus, PadMinus = ScanPadMinus, Enter = ScanEnter, Escape = ScanEscape,
                  Backspace = ScanBackspace;
constexpr uint8_t Pad1 = 79, Pad2 = 80, Pad7 = 71, Pad0 = 82;

struct PromptCase {
  const char* name;
  uint8_t digits;
  std::vector<uint8_t> codes;  // the last code of each prompt frame, one frame each
  std::optional<int16_t> result;  // nothing: cancelled
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

const PromptCase PromptCases[] = {
    {"TwoDigitsAndEnter", 4, {Key(1), Key(2), Enter}, 12},
    {"FullEntryEndsWithoutEnter", 3, {Key(1), Key(2), Key(3)}, 123},
    {"MinusFiveEnter", 4, {Minus, Key(5), Enter}, -5},
    {"MinusAndThreeNinesFillTheEntry", 4, {Minus, Key(9), Release(9), Key(9), Release(9), Key(9)}, -999},
    {"EnterAtOnceIsZero", 4, {Enter}, 0},
    {"LoneMinusIsZero", 4, {Minus, Enter}, 0},
    {"MinusLaterIsIgnored", 4, {Key(1), Minus, Key(2), Enter}, 12},
    {"KeypadDigitsTypeNothing", 4, {Pad1, Pad2, Pad7, Pad0, Key(4), Enter}, 4},
    {"KeypadMinusTypesMinus", 4, {PadMinus, Key(2), Enter}, -2},
    {"ZeroKey", 2, {Key(0), Key(7)}, 7},
    {"ReleasesAndOtherKeysTypeNothing", 2, {Release(1), 57, 30, 15, Key(8), Enter}, 8},
    {"FourNines", 4, {Key(9), Release(9), Key(9), Release(9), Key(9), Release(9), Key(9)}, 9999},
    {"BackspaceRemovesTheLastDigit", 4, {Key(1), Key(2), Backspace, Key(3), Enter}, 13},
    {"HeldBackspaceEmptiesTheEntryAndStopsAtItsStart", 4,
     {Key(1), Key(2), Backspace, Backspace, Backspace, Backspace, Key(5), Enter}, 5},
    {"BackspaceRemovesALoneMinus", 4, {Minus, Backspace, Key(7), Enter}, 7},
    {"MinusAgainAfterBackspaceToTheStart", 4, {Key(1), Backspace, PadMinus, Key(4), Enter}, -4},
    {"BackspaceThenFillTheEntry", 2, {Key(1), Backspace, Key(3), Key(4)}, 34},
    {"EscapeAfterDigitsCancels", 4, {Key(1), Key(2), Escape, Escape | BreakBit}, std::nullopt},
    {"EscapeAtOnceCancels", 4, {Escape, Escape | BreakBit}, std::nullopt},
    {"EscapeAfterAMinusCancels", 4, {Minus, Escape, Escape | BreakBit}, std::nullopt},
    {"HeldEscapeKeepsThePromptUntilReleased", 4, {Key(3), Escape, Escape, Escape, Escape, Escape | BreakBit},
     std::nullopt},
    {"KeysWhileTheCancellingEscapeIsHeldTypeNothing", 4, {Escape, Escape, Key(5)}, std::nullopt},
};

ScriptInput Scan(uint8_t code) {
  ScriptInput input;
  input.scanCode = code;
  return input;
}

class PromptEntry : public testing::TestWithParam<PromptCase> {};

TEST_P(PromptEntry, TypesTheNumber) {
  const PromptCase& c = GetParam();
  ScriptedPlatform platform;
  platform.Add(ScriptInput{});
  for (uint8_t code : c.codes) platform.Add(Scan(code));
  ScreenHarness harness(platform);
  MenuState = 0;
  SelectedItem = 0;

  EXPECT_EQ(PromptNumber(PriceText, c.digits, CategoryMenu), c.result);
  EXPECT_EQ(platform.retraces, static_cast<int>(c.codes.size())) << "one key read per frame";
  EXPECT_EQ(MouseX, !c.result || c.codes.back() == Enter ? 256 : c.digits);
}

INSTANTIATE_TEST_SUITE_P(Keys, PromptEntry, testing::ValuesIn(PromptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prompt, HeldDigitRepeatsAfterEachPause) {
  ScriptedPlatform platform;
  platform.Add(ScriptInput{}).Add(Scan(Key(6))).Add(ScriptInput{}, 3);
  ScreenHarness harness(platform);
  std::vector<uint64_t> presented;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    presented.push_back(platform.nowMicros);
  };
  EXPECT_EQ(PromptNumber("Hit Points: (0..9999)", 4, CategoryMenu), 6666);
  ASSERT_EQ(presented.size(), 4u);
  for (size_t i = 1; i < presented.size(); ++i) {
    EXPECT_GE(presented[i] - presented[i - 1], 150000u);
    EXPECT_LT(presented[i] - presented[i - 1], 150000u + 50000u);
  }
}

TEST(Prompt, ScreensBeneathShowNoHighlightAndTakeNoPress) {
  ScriptedPlatform platform;
  ScriptInput held;
  held.buttons = 1;
  held.move = std::make_pair(80, 51);
  held.typeKeys = 2;
  platform.Add(held);
  ScriptInput typing = held;
  typing.move.reset();  // the mouse stays where the prompt put it
  typing.typeKeys = 1;
  typing.scanCode = Key(4);
  platform.Add(typing);
  typing.scanCode = Release(4);
  platform.Add(typing);
  typing.scanCode = Enter;
  platform.Add(typing);
  ScreenHarness harness(platform);
  MenuState = 2;
  SelectedItem = 0;
  VehicleListPage = 0;
  MouseX = 80;  // over vehicle row 3, as read at the start of the outer frame
  MouseY = 51;

  int frames = 0;
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette&) {
    ++frames;
    EXPECT_EQ(MouseX, 2);
    EXPECT_EQ(platform.pointer, std::make_pair(1, 1));
    EXPECT_EQ(platform.mouseWindow, (std::array<int, 4>{0, 0, 303, 12}));
    // The menu and the list are painted beneath, all in normal colours.
    EXPECT_EQ(Pixel(pixels, 20, 30), 95);
    EXPECT_EQ(InkColours(pixels, PictureBuffer, 25, 45, 8), std::set<int>{31});
    EXPECT_EQ(InkColours(pixels, PictureBuffer, 73, 51, 6), std::set<int>{31});
  };

  EXPECT_EQ(PromptNumber("Speed: (0..99)", 2, CategoryMenu), 4);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ((EditorState{MenuState, SelectedItem, VehicleListPage, BuildingListPage}),
            (EditorState{2, 0, 0, 0}));
  EXPECT_TRUE(platform.paletteWrites.empty()) << "no pointer is drawn while the prompt is open";
  EXPECT_EQ(platform.KeysWaiting(), 0) << "typed keys do not pile up";
  EXPECT_EQ(platform.pointer, std::make_pair(202, 65));
  EXPECT_EQ(platform.mouseWindow, (std::array<int, 4>{0, 12, 303, 183}));
  EXPECT_EQ(MouseY, 51);
}

TEST(Prompt, PanelQuestionAndEntryStandWhereTheyShould) {
  ScriptedPlatform platform;
  platform.keepScreens = true;
  platform.Add(ScriptInput{}).Add(Scan(Key(1))).Add(Scan(Enter));
  ScreenHarness harness(platform);
  MenuState = 0;
  ASSERT_EQ(PromptNumber(PriceText, 4, CategoryMenu), 1);
  ASSERT_EQ(platform.Screens().size(), 2u);
  const uint8_t* first = platform.Screens()[0].pixels.data();
  const uint8_t* second = platform.Screens()[1].pixels.data();

  for (int x = 100; x <= 214; ++x) ASSERT_EQ(Pixel(first, x, 45), 95) << x;
  for (int y = 45; y <= 82; ++y) ASSERT_EQ(Pixel(first, 214, y), 95) << y;
  // "E" at column 105: its top bar on the cell's second row, nothing in column 105.
  for (int x = 106; x <= 108; ++x) EXPECT_EQ(Pixel(first, x, 52), 31) << x;
  EXPECT_NE(Pixel(first, 105, 52), 31);
  // Four underscores from column 147, on the sixth row of the cells.
  for (int k = 0; k < 4; ++k)
    for (int x = 148 + 4 * k; x <= 150 + 4 * k; ++x) EXPECT_EQ(Pixel(first, x, 71), 31) << x;
  EXPECT_NE(Pixel(first, 151, 71), 31);
  // After the 1 the first cell holds the digit (its flag on the cell's second row), the
  // other three still underscores.
  EXPECT_NE(Pixel(first, 149, 67), 31);
  EXPECT_EQ(Pixel(second, 149, 67), 31);
  EXPECT_EQ(Pixel(second, 152, 71), 31);
  EXPECT_EQ(InkColours(second, PictureBuffer, 147, 65, 1), std::set<int>{31});
}

TEST(Prompt, BackspaceRedrawsTheEntryAsBeforeTheKey) {
  ScriptedPlatform platform;
  platform.keepScreens = true;
  platform.Add(ScriptInput{}).Add(Scan(Key(1))).Add(Scan(Minus)).Add(Scan(Backspace)).Add(Scan(Enter));
  ScreenHarness harness(platform);
  MenuState = 0;
  ASSERT_EQ(PromptNumber(PriceText, 4, CategoryMenu), 0);
  ASSERT_EQ(platform.Screens().size(), 4u);
  const auto& screens = platform.Screens();
  EXPECT_NE(screens[1].pixels, screens[0].pixels) << "the 1 is shown";
  EXPECT_EQ(screens[2].pixels, screens[1].pixels) << "a minus after the first place is ignored";
  EXPECT_EQ(screens[3].pixels, screens[0].pixels) << "after Backspace the entry is empty again";
}

// While the Escape that cancelled is held the panel stays, and nothing beneath reacts.
TEST(Prompt, CancellingEscapeHeldKeepsThePanelOverInertScreens) {
  ScriptedPlatform platform;
  platform.Add(ScriptInput{});
  ScriptInput held;
  held.buttons = 1;
  held.scanCode = Key(7);
  platform.Add(held);
  held.scanCode = Escape;
  platform.Add(held, 40);
  held.scanCode = Escape | BreakBit;
  platform.Add(held);
  ScreenHarness harness(platform);
  MenuState = 0;
  SelectedItem = 0;
  int frames = 0;
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette&) {
    ++frames;
    EXPECT_EQ(MouseX, 4);
    EXPECT_EQ(Pixel(pixels, 100, 45), 95) << "panel shown";
  };
  EXPECT_EQ(PromptNumber(PriceText, 4, CategoryMenu), std::nullopt);
  EXPECT_EQ(frames, 42);
  EXPECT_EQ(MenuState, 0) << "a press beneath the prompt opened a list";
  EXPECT_EQ(MouseX, 256);
  EXPECT_EQ(platform.pointer, std::make_pair(202, 65));
}

}  // namespace
