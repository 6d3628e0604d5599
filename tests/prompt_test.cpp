// The number prompt: entry rules, its own frames over the editor screens, the pointer.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include <cstring>

#include "editor/screens.h"
#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "screen/frames.h"
#include "screen/prompt.h"
#include "support/edit_script.h"
#include "support/editor_run.h"

namespace {

// The editor screens beneath the prompt, in the state the tests set.
void PaintScreens() { CategoryMenu(Screens); }

constexpr const char* PriceText = "Enter Price: (-999..9999)";
constexpr NumberRange PriceRange{-999, 9999, 4};
// Ranges that only the places limit.
constexpr NumberRange Places4 = PriceRange, Places3{-99, 999, 3}, Places2{-9, 99, 2};

constexpr uint8_t Key(int digit) { return static_cast<uint8_t>(digit == 0 ? ScanZero : ScanOne + digit - 1); }
constexpr uint8_t Release(int digit) { return static_cast<uint8_t>(Key(digit) | BreakBit); }
constexpr uint8_t Minus = ScanMinus, PadMinus = ScanPadMinus, Enter = ScanEnter, Escape = ScanEscape,
                  Backspace = ScanBackspace;
constexpr uint8_t Pad1 = 79, Pad2 = 80, Pad7 = 71, Pad0 = 82;

struct PromptCase {
  const char* name;
  NumberRange range;
  std::vector<uint8_t> codes;  // the last code of each prompt frame, one frame each
  std::optional<int16_t> result;  // nothing: cancelled
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

const PromptCase PromptCases[] = {
    {"TwoDigitsAndEnter", Places4, {Key(1), Key(2), Enter}, 12},
    {"FullEntryEndsWithoutEnter", Places3, {Key(1), Key(2), Key(3)}, 123},
    {"MinusFiveEnter", Places4, {Minus, Key(5), Enter}, -5},
    {"MinusAndThreeNinesFillTheEntry", Places4, {Minus, Key(9), Release(9), Key(9), Release(9), Key(9)}, -999},
    {"EnterAtOnceIsZero", Places4, {Enter}, 0},
    {"LoneMinusIsZero", Places4, {Minus, Enter}, 0},
    {"MinusLaterIsIgnored", Places4, {Key(1), Minus, Key(2), Enter}, 12},
    {"KeypadDigitsTypeNothing", Places4, {Pad1, Pad2, Pad7, Pad0, Key(4), Enter}, 4},
    {"KeypadMinusTypesMinus", Places4, {PadMinus, Key(2), Enter}, -2},
    {"ZeroKey", Places2, {Key(0), Key(7)}, 7},
    {"ReleasesAndOtherKeysTypeNothing", Places2, {Release(1), 57, 30, 15, Key(8), Enter}, 8},
    {"FourNines", Places4, {Key(9), Release(9), Key(9), Release(9), Key(9), Release(9), Key(9)}, 9999},
    {"BackspaceRemovesTheLastDigit", Places4, {Key(1), Key(2), Backspace, Key(3), Enter}, 13},
    {"HeldBackspaceEmptiesTheEntryAndStopsAtItsStart", Places4,
     {Key(1), Key(2), Backspace, Backspace, Backspace, Backspace, Key(5), Enter}, 5},
    {"BackspaceRemovesALoneMinus", Places4, {Minus, Backspace, Key(7), Enter}, 7},
    {"MinusAgainAfterBackspaceToTheStart", Places4, {Key(1), Backspace, PadMinus, Key(4), Enter}, -4},
    {"BackspaceThenFillTheEntry", Places2, {Key(1), Backspace, Key(3), Key(4)}, 34},
    {"EscapeAfterDigitsCancels", Places4, {Key(1), Key(2), Escape, Escape | BreakBit}, std::nullopt},
    {"EscapeAtOnceCancels", Places4, {Escape, Escape | BreakBit}, std::nullopt},
    {"EscapeAfterAMinusCancels", Places4, {Minus, Escape, Escape | BreakBit}, std::nullopt},
    {"HeldEscapeKeepsThePromptUntilReleased", Places4, {Key(3), Escape, Escape, Escape, Escape, Escape | BreakBit},
     std::nullopt},
    {"KeysWhileTheCancellingEscapeIsHeldTypeNothing", Places4, {Escape, Escape, Key(5)}, std::nullopt},
    // The range shown: no minus where it does not go below 0, no digit that passes its ends.
    {"NoMinusWhereTheRangeStartsAtZero", {0, 99, 2}, {Minus, Key(5), Enter}, 5},
    {"NoKeypadMinusWhereTheRangeStartsAtZero", {0, 9999, 4}, {PadMinus, Key(4), Key(2), Enter}, 42},
    {"ADigitPastTheTopIsNotTaken", {-999, 999, 4}, {Key(5), Key(0), Key(0), Release(0), Key(0), Enter}, 500},
    {"TheTopItselfIsTaken", {-999, 999, 4}, {Key(9), Release(9), Key(9), Release(9), Key(9), Enter}, 999},
    {"ATopInsideTheLastPlace", {-50, 120, 3}, {Key(1), Key(3), Key(0), Key(2), Enter}, 13},
    {"TheLastPlaceUpToTheTop", {-50, 120, 3}, {Key(1), Key(2), Key(5), Key(0)}, 120},
    {"ADigitPastTheBottomIsNotTaken", {-50, 120, 3}, {Minus, Key(6), Key(0), Enter}, -6},
    {"TheBottomItselfFillsTheEntry", {-50, 120, 3}, {Minus, Key(5), Key(0)}, -50},
    {"ARefusedDigitLeavesTheEntryAsItWas", {-50, 120, 3}, {Key(9), Key(9), Key(9), Backspace, Key(2), Enter}, 92},
};


class PromptEntry : public testing::TestWithParam<PromptCase> {};

TEST_P(PromptEntry, TypesTheNumber) {
  const PromptCase& c = GetParam();
  ScriptedPlatform platform;
  platform.Add(ScriptInput{});
  for (uint8_t code : c.codes) platform.Add(Scan(code));
  ScreenHarness harness(platform);
  Screens.MenuState = 0;
  Screens.SelectedItem = 0;

  EXPECT_EQ(PromptNumber(PriceText, c.range, PaintScreens, Screens.press), c.result);
  EXPECT_EQ(platform.retraces, static_cast<int>(c.codes.size())) << "one key read per frame";
  EXPECT_EQ(MouseX, !c.result || c.codes.back() == Enter ? 256 : c.range.places);
}

INSTANTIATE_TEST_SUITE_P(Keys, PromptEntry, testing::ValuesIn(PromptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys at moments of virtual time, the prompt opening at 0: every press types once,
// whatever the rhythm, the overlap or the pause after each character.
struct Timed {
  uint64_t ms;
  HostEvent event;
};
struct TimedCase {
  const char* name;
  std::vector<Timed> events;
  std::optional<int16_t> result;
};
void PrintTo(const TimedCase& c, std::ostream* os) { *os << c.name; }

// The keys (digits, '-', '\n' Enter, '\b' Backspace, '\x1b' Escape) pressed every
// everyMs from startMs, each held holdMs.
std::vector<Timed> Rhythm(std::string_view keys, uint64_t everyMs, uint64_t holdMs, uint64_t startMs = 20) {
  std::vector<Timed> events;
  for (size_t i = 0; i < keys.size(); ++i) {
    const char key = keys[i];
    const uint8_t code = key == '-'    ? Minus
                         : key == '\n' ? Enter
                         : key == '\b' ? Backspace
                         : key == 27   ? Escape
                                       : Key(key - '0');
    events.push_back({startMs + i * everyMs, HostEvent::KeyDown(code)});
    events.push_back({startMs + i * everyMs + holdMs, HostEvent::KeyUp(code)});
  }
  return events;
}

std::vector<Timed> Joined(std::vector<Timed> a, const std::vector<Timed>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const TimedCase TimedCases[] = {
    // How people type: slowly, fast, overlapping, with long holds.
    {"Every250HeldFor90", Rhythm("1209", 250, 90), 1209},
    {"Every180HeldFor90", Rhythm("1209", 180, 90), 1209},
    {"Every130HeldFor90", Rhythm("1209", 130, 90), 1209},
    {"Every100HeldFor80", Rhythm("1209", 100, 80), 1209},
    {"Every100HeldFor120EachDownBeforeTheLastIsUp", Rhythm("1209", 100, 120), 1209},
    {"Every200HeldFor170", Rhythm("1209", 200, 170), 1209},
    {"AllWithinOneFrame", Rhythm("1209", 3, 2, 16), 1209},
    {"PressedAndReleasedWithinThePause", Joined(Rhythm("1", 0, 5, 20), Rhythm("209", 40, 20, 50)), 1209},
    {"ThreeKeysDownAtOnce",
     {{20, HostEvent::KeyDown(Key(1))}, {21, HostEvent::KeyDown(Key(2))}, {22, HostEvent::KeyDown(Key(0))},
      {300, HostEvent::KeyUp(Key(1))}, {301, HostEvent::KeyUp(Key(2))}, {302, HostEvent::KeyUp(Key(0))},
      {400, HostEvent::KeyDown(Key(9))}},
     1209},
    // Enter, Backspace and Escape are presses too: none lost, none twice.
    {"QuickEnter", Rhythm("12\n", 60, 10), 12},
    {"QuickBackspace", Rhythm("12\b3\n", 60, 10), 13},
    {"BackspacesWithinOnePause", Rhythm("12\b\b\b5\n", 20, 5), 5},
    {"MinusAndDigitsAtOnce", Rhythm("-99\n", 2, 1), -99},
    {"QuickEscapeCancelsAndTheKeysAfterItTypeNothing", Rhythm("1\x1b" "56\n", 60, 10), std::nullopt},
    {"EscapeHeldCancels", {{30, HostEvent::KeyDown(Escape)}, {1500, HostEvent::KeyUp(Escape)}}, std::nullopt},
    // A held key types again only when the host repeats it.
    {"HeldKeyWithoutRepeatsTypesOnce",
     {{20, HostEvent::KeyDown(Key(7))}, {2000, HostEvent::KeyUp(Key(7))}, {2100, HostEvent::KeyDown(Enter)}}, 7},
    {"HeldKeyTypesAgainAtEachRepeat",
     {{20, HostEvent::KeyDown(Key(7))},
      {520, HostEvent::KeyRepeat(Key(7))},
      {553, HostEvent::KeyRepeat(Key(7))},
      {586, HostEvent::KeyUp(Key(7))},
      {700, HostEvent::KeyDown(Enter)}},
     777},
};

class PromptTiming : public testing::TestWithParam<TimedCase> {};

TEST_P(PromptTiming, EveryPressTypesOnce) {
  const TimedCase& c = GetParam();
  ScriptedPlatform platform;
  for (const Timed& t : c.events) platform.At(t.ms * 1000, t.event);
  platform.Add(ScriptInput{}, 300);  // frames to run on after the last event
  ScreenHarness harness(platform);
  Screens.MenuState = 0;
  Screens.SelectedItem = 0;
  EXPECT_EQ(PromptNumber(PriceText, PriceRange, PaintScreens, Screens.press), c.result);
  EXPECT_EQ(platform.KeysWaiting(), 0) << "keys left at the close are forgotten";
}

INSTANTIATE_TEST_SUITE_P(Rhythms, PromptTiming, testing::ValuesIn(TimedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pause after each character stays: a key waiting in the buffer comes 150 ms after the
// one before, in the first frame after the pause.
TEST(Prompt, KeysTypedAheadComeOnePauseApart) {
  ScriptedPlatform platform;
  for (const Timed& t : Rhythm("1209", 2, 1, 16)) platform.At(t.ms * 1000, t.event);
  platform.Add(ScriptInput{}, 300);
  ScreenHarness harness(platform);
  std::vector<uint64_t> presented;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    presented.push_back(platform.nowMicros);
  };
  EXPECT_EQ(PromptNumber("Hit Points: (0..9999)", {0, 9999, 4}, PaintScreens, Screens.press), 1209);
  ASSERT_EQ(presented.size(), 5u) << "a frame with nothing typed, then one frame a key";
  for (size_t i = 2; i < presented.size(); ++i) {
    EXPECT_GE(presented[i] - presented[i - 1], 150000u);
    EXPECT_LT(presented[i] - presented[i - 1], 150000u + 15000u);
  }
}

// The Escape that cancels is held: the prompt stays until it is released, also when a
// Shift pressed for a digit before it came and went without a read of the scan code.
TEST(Prompt, CancellingEscapeIsWaitedForWhateverCameBefore) {
  constexpr uint8_t LeftShift = 0x2A;
  ScriptedPlatform platform;
  platform.At(20000, HostEvent::ShiftDown(LeftShift)).At(25000, HostEvent::KeyDown(Key(9), U'9'));
  platform.At(60000, HostEvent::KeyUp(Key(9))).At(65000, HostEvent::KeyUp(LeftShift));
  platform.At(300000, HostEvent::KeyDown(Escape)).At(1500000, HostEvent::KeyUp(Escape));
  platform.Add(ScriptInput{}, 300);
  ScreenHarness harness(platform);
  EXPECT_EQ(PromptNumber(PriceText, PriceRange, PaintScreens, Screens.press), std::nullopt);
  EXPECT_GE(platform.nowMicros, 1500000u) << "the prompt closed while Escape was held";
  EXPECT_NE(ReadScanCode(), Escape);
}

// While a key is held without repeats, the entry shows it once, however many passes run.
TEST(Prompt, HeldKeyIsNotTypedAgainOnEveryPass) {
  ScriptedPlatform platform;
  platform.keepScreens = true;
  platform.At(20000, HostEvent::KeyDown(Key(6))).At(1000000, HostEvent::KeyRepeat(Key(6)));
  platform.At(1100000, HostEvent::KeyUp(Key(6))).At(1200000, HostEvent::KeyDown(Enter));
  platform.Add(ScriptInput{}, 300);
  ScreenHarness harness(platform);
  std::vector<uint64_t> shownAt;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) { shownAt.push_back(platform.nowMicros); };
  EXPECT_EQ(PromptNumber("Hit Points: (0..9999)", {0, 9999, 4}, PaintScreens, Screens.press), 66);
  const auto& screens = platform.Screens();
  ASSERT_EQ(screens.size(), shownAt.size());
  size_t held = 0;
  for (size_t i = 1; i < screens.size(); ++i) {
    if (shownAt[i] < 200000 || shownAt[i] > 1000000) continue;
    ++held;
    EXPECT_EQ(screens[i].pixels, screens[i - 1].pixels) << "the held 6 was typed again at " << shownAt[i];
  }
  EXPECT_GT(held, 50u) << "the prompt kept running its frames while the key was held";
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
  typing.typeKeys = 0;
  typing.scanCode = Key(4);
  platform.Add(typing);
  typing.scanCode = Release(4);
  platform.Add(typing);
  typing.scanCode = Enter;
  platform.Add(typing);
  ScreenHarness harness(platform);
  Screens.MenuState = 2;
  Screens.SelectedItem = 0;
  Screens.VehicleListPage = 0;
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

  EXPECT_EQ(PromptNumber("Speed: (0..99)", {0, 99, 2}, PaintScreens, Screens.press), 4);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ((EditorState{Screens.MenuState, Screens.SelectedItem, Screens.VehicleListPage, Screens.BuildingListPage}),
            (EditorState{2, 0, 0, 0}));
  EXPECT_TRUE(platform.paletteWrites.empty()) << "no pointer is drawn while the prompt is open";
  EXPECT_EQ(platform.KeysWaiting(), 0) << "keys typed before and during the prompt are gone after it";
  EXPECT_EQ(platform.pointer, std::make_pair(202, 65));
  EXPECT_EQ(platform.mouseWindow, (std::array<int, 4>{0, 12, 303, 183}));
  EXPECT_EQ(MouseY, 51);
}

TEST(Prompt, PanelQuestionAndEntryStandWhereTheyShould) {
  ScriptedPlatform platform;
  platform.keepScreens = true;
  platform.Add(ScriptInput{}).Add(Scan(Key(1))).Add(Scan(Enter));
  ScreenHarness harness(platform);
  Screens.MenuState = 0;
  ASSERT_EQ(PromptNumber(PriceText, PriceRange, PaintScreens, Screens.press), 1);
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
  Screens.MenuState = 0;
  ASSERT_EQ(PromptNumber(PriceText, PriceRange, PaintScreens, Screens.press), 0);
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
  Screens.MenuState = 0;
  Screens.SelectedItem = 0;
  int frames = 0;
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette&) {
    ++frames;
    EXPECT_EQ(MouseX, 4);
    EXPECT_EQ(Pixel(pixels, 100, 45), 95) << "panel shown";
  };
  EXPECT_EQ(PromptNumber(PriceText, PriceRange, PaintScreens, Screens.press), std::nullopt);
  EXPECT_EQ(frames, 42);
  EXPECT_EQ(Screens.MenuState, 0) << "a press beneath the prompt opened a list";
  EXPECT_EQ(MouseX, 256);
  EXPECT_EQ(platform.pointer, std::make_pair(202, 65));
}

}  // namespace
