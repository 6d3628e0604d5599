// The title picture's palette as the program file stores it, 8-bit red, green and blue:
// every colour number the screens draw with indexes it. The picture encoder writes it;
// the tests check the decoded picture and the window against it.
#pragma once

#include <array>
#include <cstdint>

using StoredColour = std::array<uint8_t, 3>;

std::array<StoredColour, 256> TitlePalette();
