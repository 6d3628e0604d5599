// Start-up, the title screen and the frame loop with the three command buttons.
#include "shell/app.h"

#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "editor/screens.h"
#include "output/rules_writer.h"
#include "rules/tables.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/picture.h"
#include "screen/platform.h"
#include "screen/pointer.h"
#include "screen/scan_codes.h"
#include "shell/settings.h"

namespace {

constexpr int GraphicsMode = 0x13;
constexpr int TextMode = 3;

constexpr const char* NoMouseLines[] = {
    "Varnok - editor",
    "Unit rules editor for the game's RULES.INI",
    "",
    "Mouse could not be initialized ...",
    "",
};

struct Box {
  int16_t x1, y1, x2, y2;
};

struct CommandButton {
  const char* label;
  Box panel;
  int16_t textX, textY;
  Box highlight;
  Box action;      // unused without an action
  void (*run)();   // nullptr: Quit, tested at the end of the frame
};

// Both new files are whole and synced before either takes its place, so that a failure
// before the renames leaves the old pair. The program file goes first: if the second
// rename fails, the next start shows the saved values and the next Save rewrites RULES.INI.
void Save() {
  TextFile rules;
  StageRules(rules, RulesFileName, true);
  Replacement settings;
  StageSettings(settings, true);
  CommitReplacement(settings);
  CommitReplacement(rules.file);
  SyncReplacement(settings);
  SyncReplacement(rules.file);
}

// The Defaults action box stops at column 229 while its highlight reaches 234.
constexpr CommandButton CommandButtons[] = {
    {"Defaults", {192, 185, 230, 197}, 197, 187, {199, 169, 235, 200}, {199, 169, 230, 197},
     RestoreDefaults},
    {"Save", {252, 185, 270, 197}, 255, 187, {239, 169, 275, 200}, {239, 169, 275, 200}, Save},
    {"Quit", {292, 185, 310, 197}, 295, 187, {279, 169, 315, 200}, {}, nullptr},
};

bool InBox(const Box& box) { return MouseIn(box.x1, box.y1, box.x2, box.y2); }

void DrawAndTestButtons() {
  for (const CommandButton& button : CommandButtons) {
    DrawPanel(button.panel.x1, button.panel.y1, button.panel.x2, button.panel.y2, BackBuffer);
    DrawText(button.textX, button.textY, InBox(button.highlight) ? 62 : 31, button.label);
    if (button.run && ButtonDown() && InBox(button.action)) button.run();
  }
}

void PrintNoMouse() {
  for (const char* line : NoMouseLines) std::printf("%s\r\n", line);
  std::fflush(stdout);
}

}  // namespace

bool QuitRequested() {
  // Quit has no right or bottom bound, and starts left of its highlight.
  return (ButtonDown() && MouseX > 276 && MouseY > 169) || ReadScanCode() == ScanEscape;
}

int VarnokMain() {
  // The screen state starts cleared, as at every program start.
  MenuState = 0;
  SelectedItem = 0;
  VehicleListPage = 0;
  BuildingListPage = 0;

  MouseReset();
  if (!MousePresent) {
    PrintNoMouse();
    return 1;
  }

  AllocateFrames();
  LoadSettings();  // still in text mode: a failure is reported on the text screen
  SetVideoMode(GraphicsMode);
  CutFont();
  LoadPicture(ProgramFile().c_str(), "ORBGIF", PictureBuffer, ScreenWidth, true, ImageEnd());

  // Title: shown at least once; a waiting key stays in the buffer.
  do {
    CopyToScreen(PictureBuffer);
  } while (!ButtonOrKey());
  // The key that ended the title has been seen: a quick press of Escape there does not quit.
  (void)ReadScanCode();

  SetMousePosition(152, 92);
  SetMouseWindow(0, 12, 303, 183);

  do {
    ReadMouse();
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    CategoryMenu();
    DrawAndTestButtons();
    DrawPointer();
    PresentFrame();
  } while (!QuitRequested());

  SetVideoMode(TextMode);
  return 0;
}
