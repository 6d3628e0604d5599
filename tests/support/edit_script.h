// Scripted input for whole-program runs: one frame at a time, and the road of one edit.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"

// Pointer positions (top-left corner of the sprite) inside the boxes pressed.
using Spot = std::pair<int, int>;
constexpr Spot InfantrySpot{40, 35};
constexpr Spot MinigunnerSpot{90, 38};  // infantry row 2
constexpr Spot VehiclesSpot{40, 45};
constexpr Spot LightTankSpot{90, 38};  // the pointer's centre on the middle of "Light tank"
constexpr Spot PriceSpot{180, 72};
constexpr Spot SaveSpot{255, 175};
constexpr Spot DefaultsSpot{210, 175};

// One frame's input: the pointer at (x, y), the left button held or not.
inline ScriptInput At(int x, int y, bool press = false) {
  ScriptInput input;
  input.move = std::make_pair(x, y);
  input.buttons = press ? 1 : 0;
  return input;
}
inline ScriptInput At(Spot spot, bool press = false) { return At(spot.first, spot.second, press); }

// One frame's input: the keyboard sent this byte.
inline ScriptInput Scan(uint8_t code) {
  ScriptInput input;
  input.scanCode = code;
  return input;
}

// One frame's input: a keystroke of a key the program reads nothing from (it ends the title).
inline ScriptInput Keystroke() {
  ScriptInput input;
  input.typeKeys = 1;
  return input;
}

inline void AddFrame(ScriptedPlatform& platform, std::optional<Spot> move, bool button,
                     std::optional<uint8_t> scanCode = std::nullopt) {
  ScriptInput input;
  input.move = move;
  input.buttons = button ? 1 : 0;
  input.scanCode = scanCode;
  platform.Add(input);
}

// The title screen ends on a press; the first frame of the loop sees nothing open.
inline void PastTitle(ScriptedPlatform& platform) { AddFrame(platform, std::nullopt, true); }

inline void OpenLightTank(ScriptedPlatform& platform) {
  AddFrame(platform, VehiclesSpot, true);
  AddFrame(platform, LightTankSpot, true);
}

// A key pressed for one frame and released in the next.
inline void TypeKey(ScriptedPlatform& platform, uint8_t code) {
  AddFrame(platform, std::nullopt, false, code);
  AddFrame(platform, std::nullopt, false, static_cast<uint8_t>(code | BreakBit));
}

inline uint8_t DigitScanCode(char digit) {
  return static_cast<uint8_t>(digit == '0' ? ScanZero : ScanOne + (digit - '1'));
}
