// How long a press of the button acts: a click is one step, a hold repeats after a pause
// as a key does, and a press that the number prompt saw end does nothing more.
#pragma once

#include <cstdint>

// Held this long, a step repeats at its own pace (a keyboard's auto-repeat delay).
constexpr uint32_t RepeatDelayMs = 400;

// The press the button is held in, as the steps have seen it. A fresh one knows of no
// press, so a press from before it is not continued.
class PressPacing {
 public:
  // A step (a value, a list page), asked with the button down over its box: the press acts
  // in the pass that first asks, on every box it is on, then again once held RepeatDelayMs.
  bool StepAllowed();
  // The press held now acts no more: it was made for the prompt that has just closed.
  void SpendHeldPress();
  // A frame was shown: the pass in which a press first acted is over.
  void PassShown() { press_.firstPass = false; }

 private:
  friend class OncePerPress;
  struct HeldPress {
    bool known = false;
    uint32_t count = 0;      // ButtonPresses() while it is held
    uint64_t serial = 0;     // counted from 1, for OncePerPress
    uint32_t startMs = 0;
    bool firstPass = false;  // no frame shown since it first acted
    bool spent = false;
  };
  // The press held now, begun where the host counted a new one.
  HeldPress& CurrentPress();

  HeldPress press_;
  uint64_t lastSerial_ = 0;
};

// An action done once in a press (Save, Defaults), however long the press is held; asked
// of the same PressPacing each time.
class OncePerPress {
 public:
  bool Take(PressPacing& pacing);  // asked with the button down over its box

 private:
  uint64_t press_ = 0;  // the press it last acted in
};
