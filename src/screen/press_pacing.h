// How long a press of the button acts: a click is one step, a hold repeats after a pause
// as a key does, and a press that the number prompt saw end does nothing more.
#pragma once

#include <cstdint>

// Held this long, a step repeats at its own pace (a keyboard's auto-repeat delay).
constexpr uint32_t RepeatDelayMs = 400;

// A step (a value, a list page), asked with the button down over its box: the press acts
// in the pass that first asks, on every box it is on, then again once held RepeatDelayMs.
bool StepAllowed();

// An action done once in a press (Save, Defaults), however long the press is held.
class OncePerPress {
 public:
  bool Take();  // asked with the button down over its box

 private:
  uint64_t press_ = 0;  // the press it last acted in (presses are counted from 1)
};

// The press held now acts no more: it was made for the prompt that has just closed.
void SpendHeldPress();

// A frame was shown: the pass in which a press first acted is over.
void PassShown();

// At program start: a press from before is not continued.
void ForgetPress();
