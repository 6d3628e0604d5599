// The title picture's palette as stored, 8-bit components: what the tests expect of it.
#pragma once

#include <array>

std::array<std::array<int, 3>, 256> ExpectedPalette();
