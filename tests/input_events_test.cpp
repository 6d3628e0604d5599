// The input model both backends feed: every press reaches the program once, as a key in
// the type-ahead buffer, as the scan code, and as a button held for a frame.
#include "platform/input_events.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One host event or one read, with what the read must give.
struct Step {
  // Down, Repeat, Up, Shift, Flush, Press, Release, Frame, Forget and Tested drive the model;
  // Scan, Next, NoKey, Waiting and Button read it and carry the expected result. A new kind also
  // needs a case in the switch of Sequence, which has no default and would pass over it.
  enum Kind { Down, Repeat, Up, Shift, Flush, Scan, Next, NoKey, Waiting, Press, Release, Frame, Button, Forget, Tested };
  Kind kind;
  int value = 0;  // a code, buttons, or what the read gives (Waiting: the count; Button: 0/1)
};
// These builders share names with the enumerators, so a bare Down is the function and Step::Down
// is the kind. Kinds that need no number leave value at 0.
Step Down(int code) { return {Step::Down, code}; }
Step Repeat(int code) { return {Step::Repeat, code}; }
Step Up(int code) { return {Step::Up, code}; }
Step ShiftDown(int code) { return {Step::Shift, code}; }
Step Flush() { return {Step::Flush}; }
Step Scan(int expected) { return {Step::Scan, expected}; }
Step Next(int expected) { return {Step::Next, expected}; }
Step NoKey() { return {Step::NoKey}; }
Step Waiting(int count) { return {Step::Waiting, count}; }
// The cases use 1, 2 and 4 as separate buttons, and presses of different buttons may overlap.
Step Press(int buttons = 1) { return {Step::Press, buttons}; }
Step Release(int buttons = 1) { return {Step::Release, buttons}; }
Step Frame() { return {Step::Frame}; }
Step Button(bool down) { return {Step::Button, down ? 1 : 0}; }
Step Forget() { return {Step::Forget}; }
Step Tested() { return {Step::Tested}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name of a failing
// case rather than the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A release is the press code plus Break, so letting Esc go reads as 1 + 128 = 129.
constexpr int Esc = 1, One = 2, Two = 3, Enter = 28, Break = 128, ShiftL = 42;

// In QuickPressIsReadOnceThenItsRelease, Esc goes down and up before the first read, so the reads
// give 1, then 129, then 129 again because the last byte stays. In
// ClickSeenInPartOfAFrameIsDownForTheNext the button reads true while held, false after its
// release, true through the next frame and false in the one after.
const Case Cases[] = {
    // The scan code: the last byte, plus each press that came and went unread, once.
    {"HeldKeyReadsTheSameTwice", {Down(Esc), Scan(Esc), Scan(Esc), Up(Esc), Scan(Esc + Break)}},
    {"QuickPressIsReadOnceThenItsRelease", {Down(Esc), Up(Esc), Scan(Esc), Scan(Esc + Break), Scan(Esc + Break)}},
    {"PressReadWhileHeldIsNotReadAgain", {Down(Esc), Scan(Esc), Up(Esc), Scan(Esc + Break)}},
    {"QuickPressesComeInTheirOrder",
     {Down(One), Down(Esc), Up(One), Up(Esc), Scan(One), Scan(Esc), Scan(Esc + Break)}},
    {"RepeatOfAReadPressAddsNone", {Down(Esc), Scan(Esc), Repeat(Esc), Up(Esc), Scan(Esc + Break)}},
    {"ReleaseWithoutPressIsOnlyAByte", {Up(0x45), Scan(0x45 + Break), Waiting(0)}},
    {"KeyTakenFromTheBufferIsSeen", {Down(Esc), Up(Esc), Next(Esc), Scan(Esc + Break)}},
    {"KeyTakenWhileHeldIsSeen", {Down(Esc), Next(Esc), Up(Esc), Scan(Esc + Break)}},
    {"FlushForgetsUnreadPresses", {Down(Esc), Up(Esc), Flush(), Scan(Esc + Break), Waiting(0)}},
    {"FlushForgetsAPressStillHeld", {Down(Esc), Flush(), Up(Esc), Scan(Esc + Break)}},
    // The type-ahead buffer: presses in order; shifts are not keystrokes.
    {"PressesComeOutInOrder",
     {Down(One), Up(One), Down(Two), Down(Enter), Up(Two), Waiting(3), Next(One), Next(Two), Next(Enter), NoKey()}},
    {"RepeatsAreKeystrokes", {Down(One), Repeat(One), Repeat(One), Waiting(3)}},
    {"ShiftIsNoKeystroke", {ShiftDown(ShiftL), Waiting(0), Scan(ShiftL), Up(ShiftL), Scan(ShiftL + Break)}},
    {"ReleasesAreNoKeystrokes", {Down(One), Up(One), Up(Two), Waiting(1)}},
    // Buttons: held is level-triggered; a click that no whole frame saw held is down for
    // the whole frame after its release.
    {"HeldButtonIsDownUntilReleased", {Press(), Button(true), Frame(), Button(true), Release(), Button(false)}},
    {"ClickHeldThroughAWholeFrameIsNotLatched",
     {Press(), Frame(), Button(true), Tested(), Frame(), Button(true), Release(), Button(false), Frame(), Button(false)}},
    {"ClickHeldFromBeforeTheTestsToTheirEndIsNotLatched",
     {Press(), Frame(), Button(true), Tested(), Release(), Frame(), Button(false)}},
    {"ClickSeenInPartOfAFrameIsDownForTheNext",
     {Press(), Button(true), Release(), Button(false), Frame(), Button(true), Frame(), Button(false)}},
    // Pressed after a frame's tests read the button, released before the next frame's tests:
    // no test of either frame saw it whole.
    {"ClickAcrossOneBoundaryIsDownForTheFrameAfterItsRelease",
     {Button(false), Press(), Button(true), Frame(), Button(true), Release(), Button(false), Frame(), Button(true),
      Button(true), Frame(), Button(false)}},
    {"AClickHeldWhileThePointerIsSetEndsWithoutActing",
     {Press(), Button(true), Forget(), Release(), Frame(), Button(false)}},
    {"ANewPressStartsItsOwnCount",
     {Press(), Frame(), Tested(), Frame(), Release(), Frame(), Button(false), Press(), Frame(), Release(), Frame(),
      Button(true)}},
    {"UnseenClickIsDownForTheWholeNextFrame",
     {Press(), Release(), Button(false), Frame(), Button(true), Button(true), Button(true), Frame(), Button(false)}},
    {"ClickOfAnyButton", {Press(2), Release(2), Frame(), Button(true), Frame(), Press(4), Release(4), Frame(), Button(true)}},
    {"OverlappingButtonsAreOneClick",
     {Press(1), Press(2), Release(1), Release(2), Frame(), Button(true), Frame(), Button(false)}},
    {"ClickDuringAFrameShowsAtTheNext", {Frame(), Button(false), Press(), Release(), Button(false), Frame(), Button(true)}},
    {"ReleaseOfAButtonNotHeld", {Release(), Frame(), Button(false)}},
    {"TwoUnseenClicksInOneFrameAreOne", {Press(), Release(), Press(), Release(), Frame(), Button(true), Frame(), Button(false)}},
};

class InputModel : public testing::TestWithParam<Case> {};

// Each case runs against an InputEvents of its own, so no held key or latched click carries over
// between cases.
TEST_P(InputModel, Sequence) {
  InputEvents input;
  int at = 0;
  for (const Step& step : GetParam().steps) {
    // Steps are numbered from 1, and the trace lives for one turn of the loop, so a failure names
    // the step that caused it.
    SCOPED_TRACE("step " + std::to_string(++at));
    const auto code = static_cast<uint8_t>(step.value);
    // Declared ahead of the switch because a case label may not jump past an initialised variable.
    uint8_t key = 0;
    switch (step.kind) {
      // The second argument is true for a key that counts as a keystroke and false for a shift;
      // the third is true for an automatic repeat of a key already down.
      case Step::Down: input.KeyDown(code, true, false); break;
      case Step::Repeat: input.KeyDown(code, true, true); break;
      case Step::Up: input.KeyUp(code); break;
      case Step::Shift: input.KeyDown(code, false, false); break;
      case Step::Flush: input.FlushKeyboard(); break;
      case Step::Scan: EXPECT_EQ(input.ScanCode(), step.value); break;
      case Step::Next:
        // A failed read ends the case here, since key would hold nothing worth comparing and the
        // later steps build on this one.
        ASSERT_TRUE(input.NextKey(key));
        EXPECT_EQ(key, step.value);
        break;
      case Step::NoKey: EXPECT_FALSE(input.NextKey(key)); break;
      case Step::Waiting:
        // The count and the yes/no query are checked together so that they can't disagree.
        EXPECT_EQ(input.KeysWaiting(), step.value);
        EXPECT_EQ(input.KeyWaiting(), step.value > 0);
        break;
      case Step::Press: input.ButtonPressed(code); break;
      case Step::Release: input.ButtonReleased(code); break;
      case Step::Frame: input.FrameShown(); break;
      case Step::Forget: input.ForgetClicks(); break;
      case Step::Tested: input.FrameTested(); break;
      case Step::Button: EXPECT_EQ(input.ButtonDown(), step.value != 0); break;
    }
  }
}

// The case name becomes the end of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Events, InputModel, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes 2 to 21 are typed without a read. The buffer must keep the oldest and refuse the newest,
// so the reads give 2, 3, 4 and so on until TypeAheadCapacity keys are out, and then nothing.
TEST(InputModel, TypeAheadHoldsFifteenKeystrokesAndDropsTheRest) {
  InputEvents input;
  for (int i = 0; i < 20; ++i) {
    input.KeyDown(static_cast<uint8_t>(2 + i), true, false);
    input.KeyUp(static_cast<uint8_t>(2 + i));
  }
  EXPECT_EQ(input.KeysWaiting(), InputEvents::TypeAheadCapacity);
  for (int i = 0; i < InputEvents::TypeAheadCapacity; ++i) {
    uint8_t key = 0;
    ASSERT_TRUE(input.NextKey(key));
    // Key number i must be code 2 + i; a buffer that overwrote its oldest entry would start at a
    // higher code.
    EXPECT_EQ(key, 2 + i);
  }
  uint8_t key = 0;
  EXPECT_FALSE(input.NextKey(key));
  // Taking a key makes room again.
  input.KeyDown(40, true, false);
  // Code 40 lies outside the 2 to 21 typed before, so a leftover key could not be taken for it.
  ASSERT_TRUE(input.NextKey(key));
  EXPECT_EQ(key, 40);
}

}  // namespace
