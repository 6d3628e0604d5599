// Placeholder so that the tree links; replaced by the real implementation.
#include "screen/picture.h"
void LoadPicture(const char*, const char*, uint8_t*, uint16_t, bool, uint32_t) {}
