// Start-up, the title screen and the frame loop with the three command buttons.
#include "app/app.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "app/exit_codes.h"
#include "app/import.h"
#include "base/files.h"
#include "base/program_title.h"
#include "base/runtime_error.h"
#include "editor/screens.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "rule_files/rules_writer.h"
#include "rules/fields.h"
#include "rules/tables.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/picture.h"
#include "screen/pointer.h"
#include "screen/press_pacing.h"
#include "store/save.h"
#include "store/program_layout.h"
#include "store/settings.h"

namespace {

constexpr int GraphicsMode = 0x13;
constexpr int TextMode = 3;

constexpr const char* NoMouseLines[] = {
    ProgramTitle,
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

void SaveButton();
void DefaultsButton();

// The Defaults action box stops at column 229 while its highlight reaches 234.
constexpr CommandButton CommandButtons[] = {
    {"Defaults", {192, 185, 230, 197}, 197, 187, {199, 169, 235, 200}, {199, 169, 230, 197},
     DefaultsButton},
    {"Save", {252, 185, 270, 197}, 255, 187, {239, 169, 275, 200}, {239, 169, 275, 200}, SaveButton},
    {"Quit", {292, 185, 310, 197}, 295, 187, {279, 169, 315, 200}, {}, nullptr},
};

// What a run of the editor keeps from frame to frame, made fresh by every start.
struct RunState {
  std::string programFile;
  // The exit code at Quit: the code of the last failed Save, unless a Save succeeded since.
  int exitCode = 0;
  // The tables as the files hold them, as far as this run knows: loaded, or last saved.
  TablesImage savedTables{};
  bool titleMarked = false;
  // Save and Defaults act once per press: a held Save replaces the files once.
  OncePerPress commandPresses[std::size(CommandButtons)];
  // The editor screens and the pointer's colour cycle.
  ScreenState screens;
};
// The run under way (the hosts' Save and Reset act on it).
RunState* Run = nullptr;

// A failure anywhere leaves the old files, reported, and the editor goes on with its
// tables, so that the user can free the file or the disk and Save again.
void SaveButton() {
  const RecoverableFailures recoverable;
  try {
    Save(Run->programFile);
    Run->exitCode = 0;
    Run->savedTables = WorkingTables();
    ReportUnwrittenSections();
  } catch (const ReportedFailure& failure) {
    Run->exitCode = failure.code;
  }
}

bool Unsaved() { return Run != nullptr && WorkingTables() != Run->savedTables; }

// Before a step that drops what no Save has written: true when it may go on (nothing to
// lose, no box to ask in, or the user said Yes).
bool MayDropUnsaved(const char* question) {
  if (!Unsaved()) return true;
  const Answer answer = AskYesNo(ProgramTitle, question);
  if (answer != Answer::NoBox) SettleAfterBox();
  return answer != Answer::No;
}

bool CloseMayEnd() { return MayDropUnsaved(QuitQuestion); }

void DefaultsButton() {
  if (MayDropUnsaved(DefaultsQuestion)) RestoreDefaults();
}

bool InBox(const Box& box) { return MouseIn(box.x1, box.y1, box.x2, box.y2); }

void DrawAndTestButtons() {
  for (size_t i = 0; i < std::size(CommandButtons); ++i) {
    const CommandButton& button = CommandButtons[i];
    DrawPanel(button.panel.x1, button.panel.y1, button.panel.x2, button.panel.y2, BackBuffer);
    DrawText(button.textX, button.textY, InBox(button.highlight) ? 62 : 31, button.label);
    if (button.run && ButtonDown() && InBox(button.action) && Run->commandPresses[i].Take(Run->screens.press)) button.run();
  }
}

// The title carries a mark while the working tables differ from what the files hold.
void ShowUnsavedMark() {
  const bool unsaved = Unsaved();
  if (unsaved == Run->titleMarked) return;
  Run->titleMarked = unsaved;
  SetWindowTitle(unsaved ? (std::string(ProgramTitle) + UnsavedMark).c_str() : ProgramTitle);
}

void PrintNoMouse() {
  for (const char* line : NoMouseLines) std::printf("%s\r\n", line);
  std::fflush(stdout);
}

// Start-up to the first frame: false when the run ends before it (no mouse, or a start
// import refused), with the exit code in code.
bool StartRun(const std::vector<std::string>& startImports, int& code) {
  MouseReset();
  if (!MousePresent) {
    PrintNoMouse();
    code = 1;
    return false;
  }
  AllocateFrames();
  LoadTables(Run->programFile);  // still in text mode: a failure is reported on the text screen
  Run->savedTables = WorkingTables();
  for (const std::string& path : startImports)
    if (!ImportRulesFile(path, true)) {
      code = ExitRefused;
      return false;
    }
  ShowUnsavedMark();  // the window opens with its title as it should be
  SetCloseQuestion(CloseMayEnd);
  SetVideoMode(GraphicsMode);
  CutFont();
  LoadPicture(Run->programFile.c_str(), PictureMagic, PictureBuffer, ScreenWidth, true, ImageEnd(Run->programFile));
  return true;
}

}  // namespace

void PressSave() {
  if (Run) SaveButton();
}

void TablesStored() {
  if (Run) Run->savedTables = WorkingTables();
}

const ScreenState* RunScreens() { return Run ? &Run->screens : nullptr; }

bool QuitRequested() {
  // Quit has no right or bottom bound, and starts left of its highlight.
  return (ButtonDown() && MouseX > 276 && MouseY > 169) || ReadScanCode() == ScanEscape;
}

int VarnokMain(const std::string& programFile, const std::vector<std::string>& startImports) {
  RunState run;
  run.programFile = programFile;
  Run = &run;
  struct EndRun {
    ~EndRun() { Run = nullptr; }
  } endRun;
  ForgetUnwrittenSections();  // the one thing of an earlier run kept outside its RunState
  if (int code = 0; !StartRun(startImports, code)) return code;

  // Title: shown at least once; a waiting key stays in the buffer.
  do {
    CopyToScreen(PictureBuffer);
  } while (!ButtonOrKey());
  // The key that ended the title has been seen: a quick press of Escape there does not quit.
  (void)ReadScanCode();

  SetMousePosition(152, 92);
  SetMouseWindow(0, 12, 303, 183);

  do {
    ImportDroppedFiles();  // between frames: never inside the number prompt
    ReadMouse();
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    CategoryMenu(run.screens);
    DrawAndTestButtons();
    ShowUnsavedMark();
    DrawPointer(run.screens.pointer);
    PresentFrame();
    run.screens.press.PassShown();
  } while (!QuitRequested() || !MayDropUnsaved(QuitQuestion));

  SetCloseQuestion(nullptr);
  SetVideoMode(TextMode);
  return run.exitCode;
}
