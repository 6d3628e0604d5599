// Placeholder so that the tree links; replaced by the real implementation.
#include "shell/app.h"
int VarnokMain() { return 1; }
bool QuitRequested() { return true; }
