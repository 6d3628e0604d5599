// Placeholder so that the tree links; replaced by the real implementation.
#include "screen/prompt.h"
int16_t PromptNumber(std::string_view, uint8_t) { return 0; }
