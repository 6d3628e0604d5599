#include <new>

#include "app/app.h"
#include "app/command_line.h"
#include "base/files.h"
#include "base/runtime_error.h"
#include "hosts/sdl/sdl_dialog.h"
#include "hosts/sdl/sdl_platform.h"
#include "store/settings.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {
// A window program has no console of its own. Its report, the no-mouse lines and the
// command line's messages go to the console it was started from, or wherever its output
// is redirected; byte for byte, since they carry their own line ends.
bool Missing(HANDLE h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }

void Connect(DWORD which, int fd, FILE* stream) {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  SetStdHandle(which, console);
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
  if (opened >= 0 && opened != fd) _dup2(opened, fd);
  std::setvbuf(stream, nullptr, stream == stderr ? _IONBF : _IOFBF, BUFSIZ);
}

void ConnectStandardStreams() {
  const bool outMissing = Missing(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool errMissing = Missing(GetStdHandle(STD_ERROR_HANDLE));
  if ((outMissing || errMissing) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (outMissing) Connect(STD_OUTPUT_HANDLE, 1, stdout);
    if (errMissing) Connect(STD_ERROR_HANDLE, 2, stderr);
  }
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}
}  // namespace
#endif

namespace {

int Run(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (int code = AnswerAtOnce(line); code >= 0) return code;
  // Without a window no box is shown: the report goes to the console only.
  if (!line.WithoutWindow()) SetErrorDialog(SdlShowErrorBox);
  const std::string programFile = ResolveProgramFile(argv[0]);
  if (line.WithoutWindow()) return RunWithoutWindow(line, programFile);
  SdlPlatform platform;
  SetPlatformBackend(&platform);
  return VarnokMain(programFile, line.imports);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  ConnectStandardStreams();
#endif
  // An allocation that fails anywhere ends with the report, never with a signal.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}
