#include "app/app.h"
#include "platform/scripted/scripted_platform.h"
#include "support/editor_run.h"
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

ScreenState Screens;

int RunScripted(ScriptedPlatform& backend, const std::string& programFile, const std::vector<std::string>& startImports) {
  BackendScope scope(&backend);
  // Every frame of the run copies its screen state out, to be read after the run.
  const auto watcher = backend.onScreen;
  backend.onScreen = [&watcher](const uint8_t* pixels, const ScriptedPlatform::Palette& palette) {
    if (const ScreenState* screens = RunScreens()) Screens = *screens;
    if (watcher) watcher(pixels, palette);
  };
  struct Restore {
    ScriptedPlatform& backend;
    const decltype(backend.onScreen)& watcher;
    ~Restore() { backend.onScreen = watcher; }
  } restore{backend, watcher};
  try {
    return VarnokMain(programFile, startImports);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}
