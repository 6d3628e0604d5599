#include "screen/scripted_platform.h"
#include "shell/app.h"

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
}  // namespace

int RunScripted(ScriptedPlatform& backend) {
  BackendScope scope(&backend);
  try {
    return VarnokMain();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}
