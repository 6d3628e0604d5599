// Where the executable image of a program file ends: the title picture and the settings
// block follow it.
#pragma once

#include <cstdint>

#include "base/files.h"

// The end of a PE image, the MZ header formula for any other MZ file, or the end of an
// ELF image; any other format is error 11.
uint32_t ImageEndOf(InputFile& file);
