// Palette colours as the host shows them.
#pragma once

#include <cstdint>

// 6-bit DAC components widened to 8 bits (63 becomes 255), as opaque ARGB8888.
inline uint32_t WidenColour(uint8_t red, uint8_t green, uint8_t blue) {
  auto widen = [](uint8_t v) -> uint32_t {
    v &= 63;
    return static_cast<uint32_t>((v << 2) | (v >> 4));
  };
  return 0xFF000000u | widen(red) << 16 | widen(green) << 8 | widen(blue);
}
