// The program's icon: the pointer sprite in its idle colours, drawn square at any size.
// The window shows it, and the build makes the Windows icon resource from it.
#pragma once

#include <cstdint>
#include <vector>

// size x size ARGB8888 pixels, row by row from the top; 0 (transparent) around the sprite.
std::vector<uint32_t> ProgramIconPixels(int size);

// The sizes of the Windows icon resource.
inline constexpr int ProgramIconSizes[] = {16, 32, 48, 256};
