// The title picture loader (GIF87a layout under the program's own magic).
#pragma once

#include <cstdint>

// Decodes the picture at fileOffset of fileName into destination (64000 bytes,
// rowLength bytes per row), sending the palette to SetPaletteEntry when setPalette.
void LoadPicture(const char* fileName, const char* magic, uint8_t* destination,
                 uint16_t rowLength, bool setPalette, uint32_t fileOffset);
