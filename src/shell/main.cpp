#include "base/runtime_error.h"
#include "screen/sdl_dialog.h"
#include "screen/sdl_platform.h"
#include "shell/app.h"
#include "shell/settings.h"

int main(int /*argc*/, char** argv) {
  SetErrorDialog(SdlShowErrorBox);
  SetProgramFile(ResolveProgramFile(argv[0]));
  SdlPlatform platform;
  SetPlatformBackend(&platform);
  return VarnokMain();
}
