// Pictures of the program's screens: runs the program's own entry on scripted input (a
// copy of the program file in a fresh directory, so nothing is saved anywhere) and writes
// the frames it presents at chosen moments as PNG files.
// Usage: screenshots <program file> <output directory>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "editor/screens.h"
#include "platform/scripted/scripted_platform.h"
#include "support/files.h"
#include "support/frame_png.h"
#include "support/scripted_run.h"

namespace {

using Point = std::pair<int, int>;

// Pointer positions (the sprite's top-left corner) inside the boxes used; where the
// pointer rests for a picture it sits right of the text it lights, not over it.
constexpr Point InfantryEntry{40, 35};
constexpr Point VehiclesEntry{40, 45};
constexpr Point BuildingsEntry{40, 55};
constexpr Point ListRow2{90, 38};   // Light tank
constexpr Point ListRow3{90, 47};   // Grenadier
constexpr Point ListRow5{90, 65};   // War factory
constexpr Point RestOnRow2{114, 40};
constexpr Point PriceRow{150, 72};  // infantry and vehicle pages
constexpr Point RestOnPrice{173, 68};
constexpr Point RestOnBuildingPrice{173, 59};

constexpr uint8_t ScanEscape = 1, ScanNine = 10, ScanZero = 11, ScanEnter = 28, Release = 0x80;

// A picture taken of the screen that the scripted frame `frame` leads to, where the editor
// must be in the given screen state (a check that the script still opens what it names).
struct Shot {
  std::string file;
  size_t frame;
  int menu, item;
  bool taken = false;
};

class Script {
 public:
  explicit Script(ScriptedPlatform& platform) : platform_(platform) {}

  Script& Frame(std::optional<Point> move, bool button, std::optional<uint8_t> scanCode = {}) {
    ScriptInput input;
    input.move = move;
    input.buttons = button ? 1 : 0;
    input.scanCode = scanCode;
    platform_.Add(input);
    ++frames_;
    return *this;
  }
  Script& Key(uint8_t code) {
    Frame({}, false, code);
    return Frame({}, false, static_cast<uint8_t>(code | Release));
  }
  // Takes the screen presented after the last frame added.
  Script& Take(const std::string& file, int menu, int item) {
    shots_.push_back({file, frames_ - 1, menu, item});
    return *this;
  }
  std::vector<Shot>& shots() { return shots_; }

 private:
  ScriptedPlatform& platform_;
  size_t frames_ = 0;
  std::vector<Shot> shots_;
};

void BuildScript(Script& s) {
  // The title screen is shown until the press of frame 0.
  s.Frame({}, true).Take("title.png", 0, 0);
  s.Frame(InfantryEntry, true).Frame(ListRow3, true).Frame(RestOnPrice, false);
  s.Take("infantry_page.png", 1, 3);
  s.Frame(VehiclesEntry, true).Frame(RestOnRow2, false).Take("vehicle_list.png", 2, 0);
  s.Frame(ListRow2, true).Frame(RestOnPrice, false).Take("vehicle_page.png", 2, 2);
  s.Frame(BuildingsEntry, true).Frame(ListRow5, true).Frame(RestOnBuildingPrice, false);
  s.Take("building_page.png", 3, 5);
  // "Price:" on the Light tank's page opens the prompt; 9, 0, 0 typed, then Enter.
  s.Frame(VehiclesEntry, true).Frame(ListRow2, true).Frame(PriceRow, true).Frame({}, false);
  s.Key(ScanNine).Key(ScanZero).Key(ScanZero).Take("number_prompt.png", 2, 2);
  s.Frame({}, false, ScanEnter);
  s.Frame({}, false, ScanEscape);
}

int Run(const std::string& programFile, const std::string& outputDir) {
  if (!std::filesystem::is_regular_file(programFile)) {
    std::fprintf(stderr, "screenshots: no program file at %s (build the target program)\n",
                 programFile.c_str());
    return 2;
  }
  std::filesystem::create_directories(outputDir);
  TempDir dir;
  const std::string program = dir.file("varnok");
  std::filesystem::copy_file(programFile, program);
  ScopedCwd cwd(dir.path());

  ScriptedPlatform platform;
  Script script(platform);
  BuildScript(script);
  std::string failure;
  // The screen of frame n is copied after the n + 1st retrace; the title before any.
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette& palette) {
    const size_t frame = platform.retraces == 0 ? 0 : static_cast<size_t>(platform.retraces) - 1;
    for (Shot& shot : script.shots()) {
      if (shot.taken || shot.frame != frame || (frame == 0 && platform.retraces != 0)) continue;
      shot.taken = true;
      const ScreenState& screens = *RunScreens();
      if (screens.MenuState != shot.menu || screens.SelectedItem != shot.item) {
        failure += shot.file + ": the editor shows menu " + std::to_string(screens.MenuState) + ", item " +
                   std::to_string(screens.SelectedItem) + " instead of menu " + std::to_string(shot.menu) +
                   ", item " + std::to_string(shot.item) + "\n";
        continue;
      }
      WriteFramePng(outputDir + "/" + shot.file, pixels, palette.data());
      std::printf("%s/%s\n", outputDir.c_str(), shot.file.c_str());
    }
  };

  int code = -1;
  try {
    code = RunScripted(platform, program);
  } catch (const ScriptExhausted&) {
    failure += "the program wanted more frames than the script has\n";
  }
  if (code != 0) failure += "the program ended with exit code " + std::to_string(code) + "\n";
  for (const Shot& shot : script.shots())
    if (!shot.taken) failure += shot.file + ": that screen was never presented\n";
  if (!failure.empty()) {
    std::fprintf(stderr, "screenshots: %s", failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <program file> <output directory>\n", argv[0]);
    return 2;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshots: %s\n", e.what());
    return 1;
  }
}
