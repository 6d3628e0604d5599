// The layout of the program file: the executable image (its end read from its headers,
// image_end.h), the title picture right behind it, then the settings block, the three
// working tables, once a Save has stored them; anything after the block is kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/tables.h"

// The title picture: a fixed stretch, whatever its encoded data uses of it.
constexpr uint32_t PictureSize = 27784;
// The six bytes that open the picture.
constexpr const char* PictureMagic = "ORBGIF";

// Where the settings block begins, and its size: the tables' image.
constexpr uint64_t SettingsOffset(uint32_t imageEnd) { return uint64_t{imageEnd} + PictureSize; }
constexpr size_t SettingsSize = SettingsBlockSize;
