// Runs the real Save path headless, for fault injection from outside the process:
//   save_driver <program file> [price]
// in the working directory that receives RULES.INI. With a price it opens Light tank,
// types the price and Enter; then it presses Save once and leaves with Escape. The exit
// status is the program's own (0, or the code of the runtime error report).
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "screen/scripted_platform.h"
#include "shell/settings.h"

int RunScripted(ScriptedPlatform& backend);

namespace {

void Frame(ScriptedPlatform& platform, std::optional<std::pair<int, int>> move, bool button,
           std::optional<uint8_t> scanCode = std::nullopt) {
  ScriptInput input;
  input.move = move;
  input.buttons = button ? 1 : 0;
  input.scanCode = scanCode;
  platform.Add(input);
}

constexpr std::pair<int, int> Vehicles{40, 45};
constexpr std::pair<int, int> LightTank{90, 42};
constexpr std::pair<int, int> Price{180, 72};
constexpr std::pair<int, int> SaveButton{255, 175};
constexpr std::pair<int, int> Away{150, 150};
constexpr uint8_t ScanEnter = 28, ScanEscape = 1, BreakBit = 0x80;

uint8_t DigitScanCode(char digit) { return static_cast<uint8_t>(digit == '0' ? 11 : digit - '1' + 2); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 64;
  SetProgramFile(argv[1]);
  ScriptedPlatform platform;
  Frame(platform, std::nullopt, true);  // ends the title screen
  if (argc == 3) {
    Frame(platform, Vehicles, true);
    Frame(platform, LightTank, true);
    Frame(platform, Price, true);
    for (const char* d = argv[2]; *d; ++d) {
      Frame(platform, std::nullopt, false, DigitScanCode(*d));
      Frame(platform, std::nullopt, false, static_cast<uint8_t>(DigitScanCode(*d) | BreakBit));
    }
    Frame(platform, std::nullopt, false, ScanEnter);
  }
  Frame(platform, SaveButton, true);
  Frame(platform, Away, false);
  Frame(platform, std::nullopt, false, ScanEscape);
  return RunScripted(platform);
}
