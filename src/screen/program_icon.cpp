#include "screen/program_icon.h"

#include <cstddef>

#include "screen/colour.h"
#include "screen/pointer.h"

std::vector<uint32_t> ProgramIconPixels(int size) {
  constexpr int Sprite = 17;
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Nearest sprite pixel to the centre of the icon pixel: a sprite row or column that
      // a small icon leaves out is one in the middle, so the cross stays symmetric.
      const uint8_t index = PointerSprite[(2 * y + 1) * Sprite / (2 * size)][(2 * x + 1) * Sprite / (2 * size)];
      if (index == 0) continue;
      const SpriteColour c = PointerIdleColour(index);
      pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
          WidenColour(c.red, c.green, c.blue);
    }
  return pixels;
}
