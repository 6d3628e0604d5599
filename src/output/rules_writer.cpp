// Placeholder so that the tree links; replaced by the real implementation.
#include "output/rules_writer.h"
void WriteRules() {}
