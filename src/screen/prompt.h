// The modal number entry prompt.
#pragma once

#include <cstdint>
#include <string_view>

int16_t PromptNumber(std::string_view prompt, uint8_t maxDigits);
