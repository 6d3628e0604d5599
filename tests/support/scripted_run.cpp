#include "app/app.h"
#include "platform/scripted/scripted_platform.h"
#include "screen/frames.h"
#include "support/scripted_run.h"

namespace {
// Puts the previous backend back however the run ends.
class BackendScope {
 public:
  explicit BackendScope(PlatformBackend* backend) : previous_(GetPlatformBackend()) {
    SetPlatformBackend(backend);
  }
  ~BackendScope() { SetPlatformBackend(previous_); }
  BackendScope(const BackendScope&) = delete;
  BackendScope& operator=(const BackendScope&) = delete;

 private:
  PlatformBackend* previous_;
};

// Every run allocates its own frames, as a program start does. The frames of the run
// before are released here, so that many runs in one test program do not pile them up,
// while the last run's frames stay readable after it.
uint8_t* RunPicture = nullptr;
uint8_t* RunBack = nullptr;

void ReleaseFramesOfLastRun() {
  if (PictureBuffer == RunPicture && BackBuffer == RunBack) {
    delete[] RunPicture;
    delete[] RunBack;
    PictureBuffer = BackBuffer = nullptr;
  }
  RunPicture = RunBack = nullptr;
}
}  // namespace

int RunScripted(ScriptedPlatform& backend, const std::vector<std::string>& startImports) {
  ReleaseFramesOfLastRun();
  struct KeepFrames {
    ~KeepFrames() {
      RunPicture = PictureBuffer;
      RunBack = BackBuffer;
    }
  } keep;
  BackendScope scope(&backend);
  try {
    return VarnokMain(startImports);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}
