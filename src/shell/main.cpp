#include <csignal>

#include "screen/sdl_platform.h"
#include "shell/app.h"
#include "shell/settings.h"

int main(int /*argc*/, char** argv) {
  // A file size limit must end a Save with its error report, not kill the process
  // with a half-written temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  SetProgramFile(ResolveProgramFile(argv[0]));
  SdlPlatform platform;
  SetPlatformBackend(&platform);
  return VarnokMain();
}
