// The native editor on scripted input, for the page to match: the program's own entry with
// a copy of the program file in a fresh folder, driven by steps given on the command line,
// each as the desktop's window gets it. Pictures of chosen moments and the last RULES.INI
// a Save wrote land in the output folder.
// Usage: native_run <program file> <output folder> STEP...
//   title        a click that ends the title screen
//   click=X,Y    the pointer to X,Y (the sprite's corner), the button down for a frame and up
//   move=X,Y     the pointer to X,Y, no button
//   key=CODE     a key pressed for a frame and let go (scan code set 1 make code)
//   idle=N       N frames without input
//   drop=FILE    FILE dropped onto the window, and a frame for it to take effect
//   shot=NAME    NAME.png: the screen shown after the frame of the step before
//   rules=NAME   NAME: the RULES.INI that the Saves up to the step before wrote
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/files.h"
#include "support/frame_png.h"
#include "support/scripted_run.h"

namespace {

struct Shot {
  std::string name;
  size_t frame;
  bool rules = false;  // the RULES.INI of that moment, not its picture
  bool taken = false;
};

bool ParsePoint(const std::string& text, Spot& spot) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  spot = {std::atoi(text.substr(0, comma).c_str()), std::atoi(text.substr(comma + 1).c_str())};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: native_run <program file> <output folder> STEP...\n");
    return 64;
  }
  const std::string out = argv[2];
  std::filesystem::create_directories(out);
  TempDir dir;
  const std::string program = dir.file("varnok");
  std::filesystem::copy_file(argv[1], program);

  ScriptedPlatform platform;
  size_t frames = 0;
  std::vector<Shot> shots;
  const auto frame = [&](std::optional<Spot> move, bool button, std::optional<uint8_t> code = {}) {
    AddFrame(platform, move, button, code);
    ++frames;
  };
  for (int i = 3; i < argc; ++i) {
    const std::string step = argv[i];
    const size_t equals = step.find('=');
    const std::string verb = step.substr(0, equals), value = equals == std::string::npos ? "" : step.substr(equals + 1);
    Spot spot;
    if (verb == "title") {
      frame(std::nullopt, true);
      frame(std::nullopt, false);
    } else if (verb == "click" && ParsePoint(value, spot)) {
      frame(spot, true);
      frame(spot, false);
    } else if (verb == "move" && ParsePoint(value, spot)) {
      frame(spot, false);
    } else if (verb == "key" && !value.empty()) {
      const auto code = static_cast<uint8_t>(std::atoi(value.c_str()));
      frame(std::nullopt, false, code);
      frame(std::nullopt, false, static_cast<uint8_t>(code | BreakBit));
    } else if (verb == "drop" && !value.empty()) {
      ScriptInput input;
      input.drop = value;
      platform.Add(input);
      ++frames;
      frame(std::nullopt, false);
    } else if (verb == "idle" && !value.empty()) {
      for (int n = std::atoi(value.c_str()); n > 0; --n) frame(std::nullopt, false);
    } else if ((verb == "shot" || verb == "rules") && !value.empty() && frames > 0) {
      shots.push_back({value, frames - 1, verb == "rules"});
    } else {
      std::fprintf(stderr, "native_run: cannot read the step %s\n", step.c_str());
      return 64;
    }
  }
  // Frames past the last step, so that its screen is shown.
  for (int n = 0; n < 3; ++n) frame(std::nullopt, false);
  // The screen of frame n is shown after the n + 1st retrace.
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette& palette) {
    if (platform.retraces == 0) return;
    for (Shot& shot : shots) {
      if (shot.taken || shot.frame != static_cast<size_t>(platform.retraces) - 1) continue;
      shot.taken = true;
      if (!shot.rules) {
        WriteFramePng(out + "/" + shot.name + ".png", pixels, palette.data());
      } else if (std::filesystem::exists(dir.file("RULES.INI"))) {
        std::filesystem::copy_file(dir.file("RULES.INI"), out + "/" + shot.name,
                                   std::filesystem::copy_options::overwrite_existing);
      } else {
        shot.taken = false;
      }
    }
  };
  {
    ScopedCwd cwd(dir.path());
    try {
      const int code = RunScripted(platform, program);
      std::fprintf(stderr, "native_run: the program ended with exit code %d\n", code);
      return 1;
    } catch (const ScriptExhausted&) {
      // The script is done: the editor waits for more, as a user's would.
    }
  }
  for (const Shot& shot : shots) {
    if (!shot.taken) {
      std::fprintf(stderr, "native_run: %s: that screen was never shown\n", shot.name.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::remove(out + "/RULES.INI", error);
  if (std::filesystem::exists(dir.file("RULES.INI")))
    std::filesystem::copy_file(dir.file("RULES.INI"), out + "/RULES.INI");
  return 0;
}
