// Runs the real Save path headless, for fault injection from outside the process:
//   save_driver <program file> [price | - [frames]]
// in the working directory that receives RULES.INI. With a price it opens Light tank,
// types the price and Enter; then it presses Save (held for the frames given, one by
// default) and leaves with Escape. With "-" it only starts and leaves. The exit status is the program's own (0, or the code of the
// runtime error report).
#include <string>

#include "platform/scripted/scripted_platform.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/scripted_run.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) return 64;
  ScriptedPlatform platform;
  PastTitle(platform);
  if (argc >= 3 && std::string(argv[2]) == "-") {
    AddFrame(platform, std::nullopt, false, ScanEscape);
    return RunScripted(platform, argv[1]);
  }
  if (argc >= 3) {
    OpenLightTank(platform);
    AddFrame(platform, PriceSpot, true);
    for (const char* d = argv[2]; *d; ++d) TypeKey(platform, DigitScanCode(*d));
    AddFrame(platform, std::nullopt, false, ScanEnter);
  }
  for (int held = argc == 4 ? std::stoi(argv[3]) : 1; held > 0; --held) AddFrame(platform, SaveSpot, true);
  AddFrame(platform, Spot{150, 150}, false);  // away from every box
  AddFrame(platform, std::nullopt, false, ScanEscape);
  return RunScripted(platform, argv[1]);
}
