// The modal number entry prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Draws the screens the prompt stands over into BackBuffer, which holds the picture.
using PaintBeneath = void (*)();

// The typed number; nothing when the user cancelled with Escape.
std::optional<int16_t> PromptNumber(std::string_view prompt, uint8_t maxDigits, PaintBeneath paintBeneath);
