#include "base/files.h"
#include "base/runtime_error.h"
#include "sdl/sdl_dialog.h"
#include "sdl/sdl_platform.h"
#include "shell/app.h"
#include "shell/settings.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {
// A window program has no console of its own. Its report and the no-mouse lines go to the
// console it was started from, or wherever its output is redirected; byte for byte, since
// they carry their own CR LF.
void ConnectStandardOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      SetStdHandle(STD_OUTPUT_HANDLE, console);
      const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
      if (fd >= 0 && fd != 1) _dup2(fd, 1);
    }
  }
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}
}  // namespace
#endif

int main(int /*argc*/, char** argv) {
#ifdef _WIN32
  ConnectStandardOutput();
#endif
  SetErrorDialog(SdlShowErrorBox);
  SetProgramFile(ResolveProgramFile(argv[0]));
  SdlPlatform platform;
  SetPlatformBackend(&platform);
  return VarnokMain();
}
