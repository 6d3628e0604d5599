#include "app/app.h"
#include "platform/scripted/scripted_platform.h"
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
}  // namespace

int RunScripted(ScriptedPlatform& backend, const std::string& programFile, const std::vector<std::string>& startImports) {
  BackendScope scope(&backend);
  try {
    return VarnokMain(programFile, startImports);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}
