// The whole program on the scripted platform: start-up, title, command buttons, Quit.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstring>
#include <span>
#include <filesystem>
#include <optional>

#include "editor/screens.h"
#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "rules/tables.h"
#include "screen/frames.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/editor_run.h"
#include "support/files.h"
#include "support/scripted_run.h"

namespace {




constexpr uint8_t Escape = 1;

// A program file in a fresh directory, which is also the working directory.
class ProgramDir {
 public:
  explicit ProgramDir(const std::vector<uint8_t>& settings = {}) {
    MakeProgramFile(program(), settings);
    original_ = ReadFileBytes(program());
    cwd_.emplace(dir_.path());
  }
  std::string program() const { return dir_.file("varnok"); }
  std::string rules() const { return dir_.file("RULES.INI"); }
  bool programUnchanged() const { return ReadFileBytes(program()) == original_; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  TempDir dir_;
  std::vector<uint8_t> original_;
  std::optional<ScopedCwd> cwd_;
};

// Tables that differ from the defaults in one field of each table.
std::vector<uint8_t> EditedTables() {
  RestoreDefaults();
  InfantryTable[1].Cost = 1234;
  VehicleTable[26].Speed = 77;
  BuildingTable[32].Power = -5;
  std::vector<uint8_t> block = WorkingTablesBlock();
  for (auto span : {std::span<uint8_t>(InfantryBlock()), std::span<uint8_t>(VehicleBlock()),
                    std::span<uint8_t>(BuildingBlock())})
    std::fill(span.begin(), span.end(), uint8_t{0});  // the run must load them
  return block;
}

bool TablesAreDefaults() {
  return std::memcmp(&InfantryTable[1], &DefaultInfantry[1], InfantryBlockSize) == 0 &&
         std::memcmp(&VehicleTable[1], &DefaultVehicles[1], VehicleBlockSize) == 0 &&
         std::memcmp(&BuildingTable[1], &DefaultBuildings[1], BuildingBlockSize) == 0;
}

TEST(Startup, WithoutWindowSystemPrintsFiveLinesAndEndsWithOne) {
  ProgramDir dir;
  ScriptedPlatform platform;
  platform.mousePresent = false;
  testing::internal::CaptureStdout();
  int code = RunScripted(platform, dir.program());
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(code, 1);
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF: " << out;
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Varnok - editor");
  EXPECT_FALSE(lines[1].empty());
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Mouse could not be initialized ...");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(platform.videoMode, 3);
  EXPECT_EQ(platform.screenUpdates, 0);
  EXPECT_TRUE(dir.programUnchanged());
  EXPECT_EQ(dir.entries().size(), 1u);
}

TEST(Startup, TitleEndsAtOnceOnAWaitingKeyAndLeavesIt) {
  ProgramDir dir;
  ScriptedPlatform platform;
  int titleCopies = 0;
  std::pair<int, int> firstPointer{-1, -1};
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette& palette) {
    if (platform.retraces == 0) {
      ++titleCopies;
      EXPECT_EQ(platform.videoMode, 0x13);
      EXPECT_EQ(0, std::memcmp(pixels, PictureBuffer, FrameSize));
      EXPECT_EQ(palette[3 * 31], 63) << "the picture's palette is up before the title shows";
    } else if (platform.retraces == 1) {
      firstPointer = {MouseX, MouseY};
    }
  };
  platform.Add(Keystroke()).Add(Scan(Escape));
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_EQ(titleCopies, 1);
  EXPECT_EQ(platform.KeysWaiting(), 2) << "the main loop never takes keys (the title's, Escape) out of the buffer";
  EXPECT_EQ(firstPointer, std::make_pair(152, 92));
  EXPECT_EQ(platform.mouseWindow, (std::array<int, 4>{0, 12, 303, 183}));
  EXPECT_EQ(platform.videoMode, 3);
}

// Nothing of one run reaches the next in the same process (a host that starts the editor
// again): the same input shows the same frames, the pointer's colour cycle included.
TEST(Startup, EveryRunStartsFresh) {
  ProgramDir dir;
  std::vector<ScriptedPlatform::Screen> first;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    ScriptedPlatform platform;
    platform.keepScreens = true;
    platform.Add(Keystroke());
    for (int x = 30; x < 130; x += 10) platform.Add(At(x, 45));
    platform.Add(At(90, 38, true)).Add(At(90, 38)).Add(Scan(Escape));
    ASSERT_EQ(RunScripted(platform, dir.program()), 0);
    if (run == 0) {
      first = platform.Screens();
      continue;
    }
    ASSERT_EQ(platform.Screens().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(platform.Screens()[i].pixels, first[i].pixels) << "screen " << i;
      EXPECT_EQ(platform.Screens()[i].palette, first[i].palette) << "screen " << i;
    }
  }
}

TEST(Startup, TitleEndsOnAButton) {
  ProgramDir dir;
  ScriptedPlatform platform;
  int titleCopies = 0;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    if (platform.retraces == 0) ++titleCopies;
  };
  ScriptInput press;
  press.buttons = 2;  // any button
  platform.Add(press).Add(Scan(Escape));
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_EQ(titleCopies, 1);
  EXPECT_EQ(platform.retraces, 1);
}

// One press of the button at (x, y), held for two frames so that the Quit test at the
// end of the first sees it too; then Escape.
struct ButtonCase {
  const char* name;
  int x, y;
  int litLabel;  // 0 Defaults, 1 Save, 2 Quit, -1 none
  bool restores, saves, quits;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

constexpr ButtonCase ButtonCases[] = {
    {"DefaultsLeftEdgeInert", 199, 175, -1, false, false, false},
    {"DefaultsActive", 200, 175, 0, true, false, false},
    {"DefaultsActiveLastColumn", 229, 175, 0, true, false, false},
    {"DefaultsLitButInert", 230, 175, 0, false, false, false},
    {"DefaultsLitButInertRight", 234, 175, 0, false, false, false},
    {"BetweenDefaultsAndSave", 235, 175, -1, false, false, false},
    {"DefaultsAtBottomRow", 215, 183, 0, true, false, false},
    {"SaveLeft", 240, 175, 1, false, true, false},
    {"SaveRight", 274, 175, 1, false, true, false},
    {"SaveRightEdgeInert", 275, 175, -1, false, false, false},
    {"QuitDarkButActive", 277, 175, -1, false, false, true},
    {"QuitDarkButActiveAt279", 279, 175, -1, false, false, true},
    {"QuitLit", 280, 175, 2, false, false, true},
    {"QuitNoRightBound", 303, 183, 2, false, false, true},
    {"QuitTopRowInert", 290, 169, -1, false, false, false},
    {"LeftOfQuitInert", 276, 175, -1, false, false, false},
};

class CommandButtons : public testing::TestWithParam<ButtonCase> {};

TEST_P(CommandButtons, HighlightAndActionBoundaries) {
  const ButtonCase& c = GetParam();
  ProgramDir dir(EditedTables());
  ScriptedPlatform platform;
  std::vector<uint8_t> pressFrame;
  platform.onScreen = [&](const uint8_t* pixels, const ScriptedPlatform::Palette&) {
    if (platform.retraces == 2) pressFrame.assign(pixels, pixels + FrameSize);
  };
  platform.Add(Keystroke()).Add(At(c.x, c.y, true), 2);
  if (!c.quits) platform.Add(Scan(Escape));

  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_EQ(platform.retraces, c.quits ? 2 : 3) << "the loop ends at the end of the press frame";
  EXPECT_EQ(TablesAreDefaults(), c.restores);
  EXPECT_EQ(std::filesystem::exists(dir.rules()), c.saves);
  if (!c.saves) {
    EXPECT_TRUE(dir.programUnchanged());
  }

  ASSERT_EQ(pressFrame.size(), size_t{FrameSize});
  // Rows 192..194 of the labels lie above the panel frame; the pointer's square is left out.
  struct Label { int x, chars; } labels[] = {{197, 8}, {255, 4}, {295, 4}};
  for (int i = 0; i < 3; ++i) {
    std::set<int> ink;
    for (int row = 192; row <= 194; ++row)
      for (int col = labels[i].x + 1; col <= labels[i].x + 4 * labels[i].chars; ++col) {
        if (col >= c.x && col <= c.x + 16 && row >= c.y && row <= c.y + 16) continue;
        uint8_t v = Pixel(pressFrame.data(), col, row);
        if (v != static_cast<uint8_t>(Pixel(PictureBuffer, col, row) + 64)) ink.insert(v);
      }
    EXPECT_EQ(ink, std::set<int>{i == c.litLabel ? 62 : 31}) << "label " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, CommandButtons, testing::ValuesIn(ButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandButtons, SaveHeldManyFramesGivesTheFilesOfOneSave) {
  // Defaults first, so that the save has something new to store.
  auto run = [](int frames, std::vector<uint8_t>& rules, std::vector<uint8_t>& program) {
    ProgramDir dir(EditedTables());
    ScriptedPlatform platform;
    platform.Add(Keystroke()).Add(At(210, 175, true)).Add(At(255, 175, true), frames);
    platform.Add(At(150, 100)).Add(Scan(Escape));
    ASSERT_EQ(RunScripted(platform, dir.program()), 0);
    rules = ReadFileBytes(dir.rules());
    program = ReadFileBytes(dir.program());
  };
  std::vector<uint8_t> onceRules, onceProgram, heldRules, heldProgram;
  run(1, onceRules, onceProgram);
  run(25, heldRules, heldProgram);
  EXPECT_FALSE(onceRules.empty());
  EXPECT_EQ(onceRules, heldRules);
  EXPECT_EQ(onceProgram, heldProgram);
  // The file keeps its size and ends with the default tables.
  std::vector<uint8_t> edited = EditedTables();
  RestoreDefaults();
  std::vector<uint8_t> defaults = WorkingTablesBlock();
  TempDir fresh;
  MakeProgramFile(fresh.file("varnok"), edited);
  ASSERT_EQ(onceProgram.size(), ReadFileBytes(fresh.file("varnok")).size());
  EXPECT_TRUE(std::equal(defaults.begin(), defaults.end(), onceProgram.end() - static_cast<long>(defaults.size())));
}

TEST(CommandButtons, DefaultsHeldRestoresButWritesNothing) {
  ProgramDir dir(EditedTables());
  ScriptedPlatform platform;
  platform.Add(Keystroke()).Add(At(210, 175, true), 10).Add(Scan(Escape));
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_TRUE(TablesAreDefaults());
  EXPECT_TRUE(dir.programUnchanged());
  EXPECT_FALSE(std::filesystem::exists(dir.rules()));
}

// Escape is a state: the loop ends at the first frame end that sees it as the last code.
struct EscapeCase {
  const char* name;
  std::vector<std::optional<uint8_t>> codes;  // per frame after the title; nullopt: unchanged
  int framesRun;
};

TEST(QuitByKey, EscapeEndsOnlyWhileItIsTheLastCode) {
  const EscapeCase cases[] = {
      {"HeldAtOnce", {Escape, Escape, Escape}, 1},
      {"HeldLater", {std::nullopt, std::nullopt, Escape, Escape}, 3},
      {"ReleasedBeforeSeenDoesNotEnd", {std::nullopt, 129, std::nullopt, 30, Escape}, 5},
      {"OtherKeysDoNot", {28, 57, 2, Escape}, 4},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDir dir;
    ScriptedPlatform platform;
    platform.Add(Keystroke());
    for (const auto& code : c.codes) {
      ScriptInput input;
      input.scanCode = code;
      platform.Add(input);
    }
    EXPECT_EQ(RunScripted(platform, dir.program()), 0);
    EXPECT_EQ(platform.retraces, c.framesRun);
    EXPECT_EQ(platform.videoMode, 3);
    EXPECT_TRUE(dir.programUnchanged());
    EXPECT_EQ(dir.entries().size(), 1u);
  }
}

TEST(QuitByKey, ClosingTheWindowEndsWithZeroAndSavesNothing) {
  ProgramDir dir(EditedTables());
  ScriptedPlatform platform;
  ScriptInput close;
  close.close = true;
  platform.Add(Keystroke()).Add(At(210, 175, true)).Add(close);
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_TRUE(dir.programUnchanged());
  EXPECT_FALSE(std::filesystem::exists(dir.rules()));
}

TEST(QuitByKey, QuittingWithoutSaveWritesNothing) {
  ProgramDir dir(EditedTables());
  ScriptedPlatform platform;
  platform.Add(Keystroke()).Add(At(30, 45, true)).Add(At(80, 51, true)).Add(At(300, 180, true), 2);
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_TRUE(dir.programUnchanged());
  EXPECT_EQ(dir.entries().size(), 1u);
  EXPECT_EQ(InfantryTable[1].Cost, 1234) << "the saved tables were loaded";
}

// Input at exact moments: the whole program sees every key and click once.
constexpr uint64_t Ms = 1000;

// A press and release of the left button at t, the release half a millisecond later:
// both come between two frames, as a touchpad's tap sends them.
void TapAt(ScriptedPlatform& platform, uint64_t micros) {
  platform.At(micros, HostEvent::Press()).At(micros + 500, HostEvent::Release());
}
void QuickKeyAt(ScriptedPlatform& platform, uint64_t micros, uint8_t code) {
  platform.At(micros, HostEvent::KeyDown(code)).At(micros + 2 * Ms, HostEvent::KeyUp(code));
}

// "1209" typed into the Light tank's price (4 places) at the rhythms people type at: a key
// every so many milliseconds, each held so long, from the moment the prompt shows.
struct RhythmCase {
  const char* name;
  uint64_t everyMs, holdMs;
};
void PrintTo(const RhythmCase& c, std::ostream* os) { *os << c.name; }

class TypingRhythm : public testing::TestWithParam<RhythmCase> {};

TEST_P(TypingRhythm, StoresEveryDigitOnce) {
  const RhythmCase& c = GetParam();
  ProgramDir dir;
  ScriptedPlatform platform;
  PastTitle(platform);
  OpenLightTank(platform);
  AddFrame(platform, PriceSpot, true);
  platform.Add(ScriptInput{}, 600);  // frames to run on
  bool typed = false;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    if (typed || platform.mouseWindow != std::array<int, 4>{0, 0, 303, 12}) return;
    typed = true;  // the prompt's first frame: start typing
    const uint64_t start = platform.nowMicros + 30 * Ms;
    const char digits[] = "1209";
    for (int i = 0; i < 4; ++i) {
      const uint8_t code = DigitScanCode(digits[i]);
      platform.At(start + i * c.everyMs * Ms, HostEvent::KeyDown(code));
      platform.At(start + (i * c.everyMs + c.holdMs) * Ms, HostEvent::KeyUp(code));
    }
    QuickKeyAt(platform, start + 3000 * Ms, ScanEscape);
  };
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_TRUE(typed);
  EXPECT_EQ(VehicleTable[2].Cost, 1209);
  EXPECT_EQ(CurrentEditorState(), (EditorState{2, 2, 0, 0}));
  EXPECT_EQ(VehicleTable[2].Cloakable, DefaultVehicles[2].Cloakable) << "nothing else was touched";
}

INSTANTIATE_TEST_SUITE_P(Rows, TypingRhythm,
                         testing::Values(RhythmCase{"Every250HeldFor90", 250, 90},
                                         RhythmCase{"Every180HeldFor90", 180, 90},
                                         RhythmCase{"Every130HeldFor90", 130, 90},
                                         RhythmCase{"Every100HeldFor80", 100, 80},
                                         RhythmCase{"Every100HeldFor120Overlapping", 100, 120},
                                         RhythmCase{"Every200HeldFor170", 200, 170}),
                         [](const auto& info) { return std::string(info.param.name); });

// Taps whose press and release both fall between two frames: the title ends, a category
// opens, a list row selects, a switch toggles once, Save saves once; a quick Escape quits.
TEST(QuickClicks, EachTapBetweenFramesActsOnce) {
  ProgramDir dir;
  ScriptedPlatform platform;
  platform.Add(ScriptInput{}, 400);
  TapAt(platform, 5 * Ms);  // on the title screen
  platform.At(200 * Ms, HostEvent::Move(VehiclesSpot.first, VehiclesSpot.second));
  TapAt(platform, 250 * Ms);
  platform.At(400 * Ms, HostEvent::Move(LightTankSpot.first, LightTankSpot.second));
  TapAt(platform, 450 * Ms);
  platform.At(700 * Ms, HostEvent::Move(180, 62));  // "Cloakable:"
  TapAt(platform, 750 * Ms);
  platform.At(1000 * Ms, HostEvent::Move(SaveSpot.first, SaveSpot.second));
  TapAt(platform, 1050 * Ms);
  QuickKeyAt(platform, 1400 * Ms, ScanEscape);

  int saves = 0, titleCopies = 0;
  std::vector<std::pair<uint64_t, EditorState>> states;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    titleCopies += platform.retraces == 0;
    states.emplace_back(platform.nowMicros, CurrentEditorState());
    // Each Save writes RULES.INI anew; taking it away after each frame counts them.
    if (std::filesystem::exists(dir.rules())) {
      ++saves;
      // A Save leaves the file read-only; Windows removes no read-only file.
      std::filesystem::permissions(dir.rules(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
      std::filesystem::remove(dir.rules());
    }
  };
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_GE(platform.nowMicros, 1400 * Ms);
  EXPECT_LT(platform.nowMicros, 1450 * Ms) << "the quick Escape was not seen at once";
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(CurrentEditorState(), (EditorState{2, 2, 0, 0}));
  EXPECT_NE(VehicleTable[2].Cloakable, DefaultVehicles[2].Cloakable) << "toggled once, not zero or twice";
  EXPECT_EQ(titleCopies, 2) << "the tap at 5 ms ends the title at its next copy";
  // The tap that ended the title lasts into the first frame, at (152, 92): it touches nothing.
  for (const auto& [micros, state] : states)
    if (micros < 250 * Ms) {
      EXPECT_EQ(state, (EditorState{0, 0, 0, 0})) << "at " << micros;
    }
}

// A tap made while the prompt still shows (in the pause after its last place) belongs to
// the prompt: it does not act where the prompt leaves the pointer ("Cloakable:").
TEST(QuickClicks, ATapWhileThePromptShowsActsNowhereAfterIt) {
  ProgramDir dir;
  ScriptedPlatform platform;
  PastTitle(platform);
  OpenLightTank(platform);
  AddFrame(platform, PriceSpot, true);
  platform.Add(ScriptInput{}, 400);
  int promptFrames = 0;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    if (platform.mouseWindow != std::array<int, 4>{0, 0, 303, 12}) return;
    ++promptFrames;
    if (promptFrames == 1) {
      for (int i = 0; i < 4; ++i) QuickKeyAt(platform, platform.nowMicros + (5 + 2 * i) * Ms, DigitScanCode("1209"[i]));
      QuickKeyAt(platform, platform.nowMicros + 3000 * Ms, ScanEscape);
    }
    if (promptFrames == 5) TapAt(platform, platform.nowMicros + 60 * Ms);  // the 9 is typed in this frame
  };
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_EQ(promptFrames, 5);
  EXPECT_EQ(VehicleTable[2].Cost, 1209);
  EXPECT_EQ(VehicleTable[2].Cloakable, DefaultVehicles[2].Cloakable);
}

// Escape in the main loop: a quick press quits as a held one does, but not the press that
// ended the title, nor one that cancelled a prompt.
TEST(QuitByKey, AQuickEscapeQuitsUnlessItEndedTheTitleOrCancelledAPrompt) {
  struct Case {
    const char* name;
    bool titleByEscape, promptCancelled;
  };
  for (const Case& c : {Case{"MainLoop", false, false}, Case{"AfterTheTitle", true, false},
                        Case{"AfterACancelledPrompt", false, true}}) {
    SCOPED_TRACE(c.name);
    ProgramDir dir;
    ScriptedPlatform platform;
    if (c.titleByEscape) {
      QuickKeyAt(platform, 5 * Ms, ScanEscape);
    } else {
      PastTitle(platform);
    }
    if (c.promptCancelled) {
      OpenLightTank(platform);
      AddFrame(platform, PriceSpot, true);
      platform.Add(ScriptInput{});
      QuickKeyAt(platform, 600 * Ms, DigitScanCode('5'));
      QuickKeyAt(platform, 800 * Ms, ScanEscape);
    }
    platform.Add(ScriptInput{}, 400);
    QuickKeyAt(platform, 2000 * Ms, ScanEscape);
    EXPECT_EQ(RunScripted(platform, dir.program()), 0);
    EXPECT_GE(platform.nowMicros, 2000 * Ms) << "ended by an Escape that was meant for something else";
    EXPECT_LT(platform.nowMicros, 2050 * Ms);
    EXPECT_EQ(VehicleTable[2].Cost, DefaultVehicles[2].Cost);
    EXPECT_TRUE(dir.programUnchanged());
  }
}

// A numeric row opens the prompt inside the loop; the program goes on from there.
TEST(PromptInTheLoop, ButtonHeldBeneathDoesNothingAndThePointerComesBackAt202By65) {
  ProgramDir dir;
  ScriptedPlatform platform;
  int promptFrames = 0;
  std::vector<std::pair<int, int>> afterPrompt;  // pointer as drawn in the frames after it
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    if (platform.mouseWindow == std::array<int, 4>{0, 0, 303, 12}) {
      ++promptFrames;
      EXPECT_EQ(MouseX, 4);
    } else if (promptFrames > 0) {
      afterPrompt.emplace_back(MouseX, MouseY);
    }
  };
  ScriptInput held;
  held.buttons = 1;  // from the press that opened the prompt, never let go
  platform.Add(Keystroke()).Add(At(30, 45, true)).Add(At(LightTankSpot, true)).Add(At(180, 72, true));
  for (uint8_t code : {uint8_t{10}, uint8_t{138}, uint8_t{28}}) {
    held.scanCode = code;
    platform.Add(held);
  }
  ScriptInput released;
  platform.Add(released, 2).Add(Scan(Escape));

  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_EQ(promptFrames, 3);
  EXPECT_EQ(VehicleTable[2].Cost, 9);
  EXPECT_EQ(CurrentEditorState(), (EditorState{2, 2, 0, 0}));
  // The frame the prompt returned into ends first; the next one reads the mouse afresh.
  ASSERT_GE(afterPrompt.size(), 2u);
  EXPECT_EQ(afterPrompt[1], std::make_pair(202, 65));
  EXPECT_FALSE(std::filesystem::exists(dir.rules()));
}

TEST(PromptInTheLoop, ClosingTheWindowInsideThePromptStoresAndSavesNothing) {
  ProgramDir dir;
  ScriptedPlatform platform;
  ScriptInput close;
  close.close = true;
  platform.Add(Keystroke()).Add(At(30, 45, true)).Add(At(LightTankSpot, true)).Add(At(180, 72, true));
  platform.Add(Scan(10)).Add(Scan(138)).Add(close);
  EXPECT_EQ(RunScripted(platform, dir.program()), 0);
  EXPECT_EQ(VehicleTable[2].Cost, DefaultVehicles[2].Cost);
  EXPECT_TRUE(dir.programUnchanged());
  EXPECT_EQ(dir.entries().size(), 1u);
}

}  // namespace
