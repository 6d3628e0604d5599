// The native Save of one edit, for the page to match: the program's own entry on scripted
// input ("Vehicles", "Light tank", "Price:", 9 0 0 Enter, "Save") with a copy of the
// program file in a fresh folder; the RULES.INI it writes is copied to the output path.
// Usage: native_edit <program file> <output RULES.INI>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/scripted/scripted_platform.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/files.h"
#include "support/scripted_run.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: native_edit <program file> <output RULES.INI>\n");
    return 64;
  }
  TempDir dir;
  const std::string program = dir.file("varnok");
  std::filesystem::copy_file(argv[1], program);
  SetProgramFile(program);
  int code = 0;
  {
    ScopedCwd cwd(dir.path());
    ScriptedPlatform platform;
    PastTitle(platform);
    OpenLightTank(platform);
    AddFrame(platform, PriceSpot, true);
    for (char digit : std::string("900")) TypeKey(platform, DigitScanCode(digit));
    AddFrame(platform, std::nullopt, false, ScanEnter);
    AddFrame(platform, SaveSpot, true);
    AddFrame(platform, std::nullopt, false, ScanEscape);
    code = RunScripted(platform);
  }
  if (code != 0) {
    std::fprintf(stderr, "native_edit: the program ended with exit code %d\n", code);
    return 1;
  }
  std::filesystem::copy_file(dir.file("RULES.INI"), argv[2], std::filesystem::copy_options::overwrite_existing);
  return 0;
}
