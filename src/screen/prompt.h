// The modal number entry prompt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "screen/press_pacing.h"

// Draws the screens the prompt stands over into BackBuffer, which holds the picture.
using PaintBeneath = std::function<void()>;

// The numbers a prompt takes: low to high, typed in at most `places` characters (a minus
// takes one).
struct NumberRange {
  int16_t low, high;
  uint8_t places;
};

// The typed number, within range; nothing when the user cancelled with Escape. press is
// the pacing of the screens beneath: a press held when the prompt closes acts no more.
std::optional<int16_t> PromptNumber(std::string_view prompt, NumberRange range, const PaintBeneath& paintBeneath,
                                    PressPacing& press);
