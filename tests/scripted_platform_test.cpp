// The scripted backend's own contract: per-frame input, driver clamping, virtual time.
#include "platform/scripted/scripted_platform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "screen/frames.h"

namespace {

// An entry without a move leaves the pointer where it is, so later frames need not repeat the
// position.
ScriptInput Move(int x, int y) {
  ScriptInput input;
  input.move = std::make_pair(x, y);
  return input;
}
ScriptInput Buttons(uint8_t buttons) {
  ScriptInput input;
  input.buttons = buttons;
  return input;
}
ScriptInput Scan(uint8_t code) {
  ScriptInput input;
  input.scanCode = code;
  return input;
}
// Typed keys are given as a count, since these tests ask only whether and how many keys wait.
ScriptInput Type(int keys) {
  ScriptInput input;
  input.typeKeys = keys;
  return input;
}
ScriptInput Close() {
  ScriptInput input;
  input.close = true;
  return input;
}

class Scripted : public ::testing::Test {
 protected:
  void SetUp() override { SetPlatformBackend(&platform); }
  void TearDown() override { SetPlatformBackend(nullptr); }
  // ReadMouse refreshes the globals MouseX and MouseY, so it has to come before they are read.
  std::pair<int, int> Read() {
    ReadMouse();
    return {MouseX, MouseY};
  }
  ScriptedPlatform platform;
};

TEST_F(Scripted, RetracesFollowTheModeRateOnVirtualTime) {
  // Frame 0 takes one entry and each of the 70086 retraces takes another. One entry fewer would
  // end the script early.
  platform.Add(ScriptInput{}, 70087);
  WaitRetrace();
  EXPECT_EQ(platform.nowMicros, 14269u);  // 1e6 / 70.086, rounded up to the tick's start
  // Called right at a tick it waits a whole period; in the middle of one, for the rest.
  WaitRetrace();
  // The second tick lies at 28536.4 and is rounded up. The delay then adds exactly 5000, and the
  // next wait goes to the third tick at 42804.6.
  EXPECT_EQ(platform.nowMicros, 28537u);
  DelayMs(5);
  EXPECT_EQ(platform.nowMicros, 33537u);
  WaitRetrace();
  EXPECT_EQ(platform.nowMicros, 42805u);
  for (int i = 3; i < 70086; ++i) WaitRetrace();
  // Each tick is rounded from its exact time, so errors do not add up. Steps of 14269 would end
  // 57134 microseconds late.
  EXPECT_EQ(platform.nowMicros, 1'000'000'000u);  // 70086 ticks in 1000 seconds
  EXPECT_EQ(platform.retraces, 70086);
}

TEST_F(Scripted, DelaysLongerThanAFrameSkipTicks) {
  // Two entries are enough although seven ticks pass during the delay: the script moves on with a
  // WaitRetrace, not with virtual time.
  platform.Add(ScriptInput{}, 2);
  DelayMs(100);  // 7.0086 periods: the next tick is the eighth
  WaitRetrace();
  EXPECT_EQ(platform.nowMicros, 114146u);
}

TEST_F(Scripted, OneInputPerFrameThenTheScriptIsExhausted) {
  // The second argument repeats an entry, so the frames are 1, 0, 0, 2 and the fourth retrace
  // finds nothing left.
  platform.Add(Buttons(1)).Add(Buttons(0), 2).Add(Buttons(2));
  EXPECT_TRUE(ButtonDown());  // frame 0 begins with the first call
  EXPECT_TRUE(ButtonDown());  // and holds until the retrace
  WaitRetrace();
  EXPECT_FALSE(ButtonDown());
  WaitRetrace();
  EXPECT_FALSE(ButtonDown());
  WaitRetrace();
  EXPECT_TRUE(ButtonDown());
  EXPECT_THROW(WaitRetrace(), ScriptExhausted);
}

TEST_F(Scripted, ScriptAddedAfterConstructionFeedsFrameZero) {
  // The backend is already installed here, yet frame 0 still takes the first entry, because it
  // begins with the first platform call.
  platform.Add(Move(40, 50)).Add(Buttons(4));
  EXPECT_EQ(Read(), std::make_pair(40, 50));
  EXPECT_FALSE(ButtonDown());
  WaitRetrace();
  EXPECT_TRUE(ButtonDown());
  EXPECT_EQ(Read(), std::make_pair(40, 50));  // the pointer stays where it was moved
}

TEST_F(Scripted, PointerIsClampedIntoTheMouseWindowInclusive) {
  struct Case {
    int x, y;
    std::pair<int, int> read;
  } cases[] = {{152, 92, {152, 92}}, {0, 12, {0, 12}},    {303, 183, {303, 183}},
               {304, 184, {303, 183}}, {-1, 11, {0, 12}}, {500, -40, {303, 12}}};
  for (const Case& c : cases) platform.Add(Move(c.x, c.y));
  SetMouseWindow(0, 12, 303, 183);
  for (const Case& c : cases) {
    // The first move belongs to frame 0, so waiting before it would skip it. The loop uses
    // references, which makes the address comparison work.
    if (&c != &cases[0]) WaitRetrace();
    EXPECT_EQ(Read(), c.read) << "moved to (" << c.x << ", " << c.y << ")";
  }
}

TEST_F(Scripted, SetMousePositionAndNewLimitsClampToo) {
  SetMouseWindow(0, 12, 303, 183);
  SetMousePosition(152, 92);
  EXPECT_EQ(Read(), std::make_pair(152, 92));
  SetMousePosition(1, 1);
  EXPECT_EQ(Read(), std::make_pair(1, 12));
  SetMousePosition(400, 100);
  // The pointer stands at (303, 100), so the new lower limit alone moves it to y = 12 without any
  // new position being set.
  SetMouseWindow(0, 0, 303, 12);  // the pointer already there is pulled inside
  EXPECT_EQ(Read(), std::make_pair(303, 12));
  // The limits are put in order first: x runs from 0 to 303 and y from 0 to 12, so (-9, 99)
  // becomes (0, 12).
  SetMouseWindow(303, 12, 0, 0);  // reversed limits work as the driver takes them
  SetMousePosition(-9, 99);
  EXPECT_EQ(Read(), std::make_pair(0, 12));
}

TEST_F(Scripted, ScanCodeIsAStateThatPersists) {
  // The second and fourth entries carry no scan code, so the last one stays readable in those
  // frames.
  platform.Add(Scan(1)).Add(Buttons(1)).Add(Scan(129)).Add(ScriptInput{});
  EXPECT_EQ(ReadScanCode(), 1);
  EXPECT_EQ(ReadScanCode(), 1);
  WaitRetrace();
  EXPECT_EQ(ReadScanCode(), 1);
  WaitRetrace();
  EXPECT_EQ(ReadScanCode(), 129);
  WaitRetrace();
  EXPECT_EQ(ReadScanCode(), 129);
}

TEST_F(Scripted, TypeAheadHoldsFifteenUntilFlushed) {
  platform.Add(Type(2)).Add(Type(20)).Add(ScriptInput{});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(ButtonOrKey());
  EXPECT_EQ(platform.KeysWaiting(), 2);  // testing takes nothing out
  WaitRetrace();
  // Two waiting keys and twenty new ones would make 22, but the buffer stops at 15.
  EXPECT_EQ(platform.KeysWaiting(), 15);
  FlushKeyboardBuffer();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(ButtonOrKey());
  // The seven keys that did not fit are lost. They must not move up in the next frame after the
  // flush.
  WaitRetrace();
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(Scripted, ClosingEndsTheProgramAtTheNextCall) {
  platform.Add(ScriptInput{}).Add(Close()).Add(ScriptInput{});
  // Entering the frame that closes the window does not throw by itself. The following platform
  // call does.
  WaitRetrace();
  EXPECT_THROW(ReadMouse(), ProgramExit);
  // The first exception has been caught by now, and the next call must throw again. FAIL is
  // reached only if DelayMs returns.
  try {
    DelayMs(150);
    FAIL() << "a closed window keeps ending the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
}

TEST_F(Scripted, ClosedBeforeTheFirstFrame) {
  platform.Add(Close());
  EXPECT_THROW(MouseReset(), ProgramExit);
}

TEST_F(Scripted, MouseResetReportsPresence) {
  EXPECT_EQ(MouseReset(), 0xFFFF);
  EXPECT_TRUE(MousePresent);
  // The presence is looked up at each reset, so a second call also clears MousePresent.
  platform.mousePresent = false;
  EXPECT_EQ(MouseReset(), 0);
  EXPECT_FALSE(MousePresent);
}

TEST_F(Scripted, ScreensAreKeptWithThePaletteOfTheirMoment) {
  platform.keepScreens = true;
  int seen = 0;
  // The callback runs inside CopyToScreen, while seen still counts the earlier copies. That is how
  // it tells the first frame from the second.
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette& palette) {
    EXPECT_EQ(pixels[123], seen == 0 ? 9 : 200);  // the frame as handed over
    EXPECT_EQ(palette[3 * 5 + 1], seen == 0 ? 20 : 30);
    ++seen;
  };
  platform.Add(ScriptInput{}, 2);
  uint8_t frame[FrameSize];
  std::memset(frame, 9, FrameSize);
  SetPaletteEntry(5, 10, 20, 30);
  CopyToScreen(frame);
  // The caller's buffer is changed after the first copy. The kept screen must still show 9, so it
  // needs its own pixels and its own palette.
  frame[123] = 200;
  SetPaletteEntry(5, 11, 30, 31);
  CopyToScreen(frame);
  ASSERT_EQ(platform.Screens().size(), 2u);
  EXPECT_EQ(platform.screenUpdates, 2);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(platform.Screens()[0].pixels[123], 9);
  EXPECT_EQ(platform.Screens()[1].pixels[123], 200);
  EXPECT_EQ(platform.Screens()[0].palette[15], 10);
  EXPECT_EQ(platform.Screens()[1].palette[15], 11);
  ASSERT_EQ(platform.paletteWrites.size(), 2u);
  EXPECT_EQ(platform.paletteWrites[1].blue, 31);
}

TEST_F(Scripted, EndlessCopyingWithoutARetraceStops) {
  // The title screen's loop with no button or key in the script could never end.
  uint8_t frame[FrameSize] = {};
  auto title = [&] {
    do CopyToScreen(frame);
    while (!ButtonOrKey());
  };
  EXPECT_THROW(title(), ScriptExhausted);
  // The copy that goes over the limit throws without being counted, so the counter stands exactly
  // at the limit.
  EXPECT_EQ(platform.screenUpdates, ScriptedPlatform::MaxCopiesPerFrame);
}

}  // namespace
