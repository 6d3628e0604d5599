// Clicks and holds through the whole program at exact moments: a click steps once, a hold
// repeats only after the repeat delay, Save and Defaults act once per press, and the
// window title shows whether the tables hold anything no Save has stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "editor/screens.h"
#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "rules/tables.h"
#include "screen/press_pacing.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/editor_run.h"
#include "support/files.h"
#include "support/scripted_run.h"

namespace {

constexpr uint64_t Ms = 1000;
constexpr uint64_t FrameMicros = 14'269;  // one retrace period at 70.086 Hz, rounded up
constexpr Spot SightSpot{260, 42};        // "Sight:" on a vehicle page
constexpr Spot CloakableSpot{180, 62};
constexpr Spot LowerMoreSpot{90, 158};    // "> More ..." / "< More ..." of the vehicle list
constexpr const char* Plain = "Varnok - editor";
constexpr const char* Marked = "Varnok - editor *";

// A program file of default tables in a fresh directory, which is also the working directory.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeProgramFile(program());
  }
  std::string program() const { return dir_.file("varnok"); }

  std::string File(const std::string& name, const std::string& text) {
    WriteFileBytes(dir_.file(name), std::vector<uint8_t>(text.begin(), text.end()));
    return dir_.file(name);
  }
  // Counts the Saves: each writes RULES.INI anew, so it is taken away after every frame.
  int TakeRules() {
    const std::string rules = dir_.file("RULES.INI");
    if (!std::filesystem::exists(rules)) return 0;
    // A Save leaves the file read-only; Windows removes no read-only file.
    std::filesystem::permissions(rules, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    std::filesystem::remove(rules);
    return 1;
  }

  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};

// Past the title, with the Light tank's page open and the pointer at spot, then frames
// without input for the timed events; Escape at quitAt.
void OpenLightTankAt(ScriptedPlatform& platform, Spot spot, uint64_t quitAt) {
  PastTitle(platform);
  OpenLightTank(platform);
  platform.Add(At(spot)).Add(ScriptInput{}, 600);
  platform.At(quitAt, HostEvent::KeyDown(ScanEscape)).At(quitAt + 2 * Ms, HostEvent::KeyUp(ScanEscape));
}

// The moments (virtual time of the screen) at which value() changed.
std::vector<uint64_t> Changes(ScriptedPlatform& platform, const std::string& program,
                              const std::function<int()>& value) {
  std::vector<uint64_t> at;
  std::optional<int> last;
  platform.onScreen = [&, value](const uint8_t*, const ScriptedPlatform::Palette&) {
    const int now = value();
    if (last && *last != now) at.push_back(platform.nowMicros);
    last = now;
  };
  EXPECT_EQ(RunScripted(platform, program), 0);
  return at;
}

struct HoldCase {
  const char* name;
  uint64_t holdMicros;
  int minSteps, maxSteps;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

constexpr HoldCase HoldCases[] = {
    {"Tap", 500, 1, 1},
    {"OrdinaryClick150ms", 150 * Ms, 1, 1},
    {"SlowClick350ms", 350 * Ms, 1, 1},
    {"Hold800ms", 800 * Ms, 3, 6},
    {"Hold1500ms", 1500 * Ms, 8, 12},
};

class ValueHold : public Editor, public testing::WithParamInterface<HoldCase> {};

// The first step comes at the press; the next only once the press is RepeatDelayMs old,
// then one about every 100 ms plus a frame while it is held, none after the release.
TEST_P(ValueHold, StepsOnceAtThePressAndRepeatsOnlyAfterTheDelay) {
  const HoldCase& c = GetParam();
  constexpr uint64_t press = 1000 * Ms;
  const uint64_t release = press + c.holdMicros;
  ScriptedPlatform platform;
  OpenLightTankAt(platform, SightSpot, release + 1000 * Ms);
  platform.At(press, HostEvent::Press()).At(release, HostEvent::Release());

  const std::vector<uint64_t> steps = Changes(platform, program(), [] { return VehicleTable[2].Sight; });
  ASSERT_GE(steps.size(), size_t(c.minSteps));
  EXPECT_LE(steps.size(), size_t(c.maxSteps));
  EXPECT_GE(steps[0], press + 100 * Ms);
  EXPECT_LE(steps[0], press + 100 * Ms + 2 * FrameMicros) << "the first step waits only its 100 ms";
  if (steps.size() > 1) {
    EXPECT_GE(steps[1], press + RepeatDelayMs * Ms + 100 * Ms) << "repeated before the delay";
    // Seen a frame late, allowed at the first pass after the delay, shown at the next retrace.
    EXPECT_LE(steps[1], press + RepeatDelayMs * Ms + 100 * Ms + 4 * FrameMicros);
  }
  for (size_t i = 2; i < steps.size(); ++i) {
    EXPECT_GE(steps[i] - steps[i - 1], 100 * Ms) << "step " << i;
    EXPECT_LE(steps[i] - steps[i - 1], 100 * Ms + 2 * FrameMicros) << "step " << i;
  }
  EXPECT_LE(steps.back(), release + 100 * Ms + 2 * FrameMicros) << "stepped after the release";
}

INSTANTIATE_TEST_SUITE_P(Clicks, ValueHold, testing::ValuesIn(HoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two clicks 250 ms apart are two presses: each steps once, however close together.
TEST_F(Editor, EachOfTwoQuickClicksStepsOnce) {
  ScriptedPlatform platform;
  OpenLightTankAt(platform, SightSpot, 2000 * Ms);
  for (uint64_t press : {1000 * Ms, 1250 * Ms})
    platform.At(press, HostEvent::Press()).At(press + 150 * Ms, HostEvent::Release());
  EXPECT_EQ(Changes(platform, program(), [] { return VehicleTable[2].Sight; }).size(), 2u);
}

// "> More ..." turns the list page once per click; held, it goes on after the delay.
TEST_F(Editor, MoreTurnsOnePagePerClickAndRepeatsOnlyWhenHeld) {
  struct Case {
    uint64_t holdMicros;
    size_t minTurns, maxTurns;
  };
  for (const Case& c : {Case{150 * Ms, 1, 1}, Case{350 * Ms, 1, 1}, Case{1000 * Ms, 4, 8}}) {
    SCOPED_TRACE(c.holdMicros);
    Screens.VehicleListPage = 0;
    ScriptedPlatform platform;
    PastTitle(platform);
    AddFrame(platform, VehiclesSpot, true);
    platform.Add(At(LowerMoreSpot)).Add(ScriptInput{}, 400);
    platform.At(500 * Ms, HostEvent::Press()).At(500 * Ms + c.holdMicros, HostEvent::Release());
    platform.At(2500 * Ms, HostEvent::KeyDown(ScanEscape));
    const std::vector<uint64_t> turns = Changes(platform, program(), [] { return int{Screens.VehicleListPage}; });
    EXPECT_GE(turns.size(), c.minTurns);
    EXPECT_LE(turns.size(), c.maxTurns);
    if (c.maxTurns == 1) {
      EXPECT_EQ(Screens.VehicleListPage, 1) << "a click shows the next page and stays there";
    }
  }
}

// The button held from the press that opened the prompt, through the typing and after it,
// does nothing where the prompt leaves the pointer ("Cloakable:" at 202, 65); the next
// press there toggles it once.
TEST_F(Editor, AButtonHeldThroughThePromptActsOnlyWhenPressedAgain) {
  ScriptedPlatform platform;
  ScriptInput held;
  held.buttons = 1;
  PastTitle(platform);
  OpenLightTank(platform);
  platform.Add(At(PriceSpot, true));
  for (uint8_t code : {uint8_t{ScanOne + 8}, uint8_t{(ScanOne + 8) | BreakBit}, uint8_t{ScanEnter}}) {
    held.scanCode = code;
    platform.Add(held);
  }
  held.scanCode.reset();
  int heldAtTheRow = 0;
  std::vector<int> cloakable;
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    cloakable.push_back(VehicleTable[2].Cloakable);
    heldAtTheRow += platform.pointer == std::make_pair(202, 65) && platform.mouseWindow[1] == 12;
  };
  platform.Add(held, 60).Add(ScriptInput{}, 2).Add(held).Add(ScriptInput{}, 2).Add(Scan(ScanEscape));

  ASSERT_EQ(RunScripted(platform, program()), 0);
  EXPECT_EQ(VehicleTable[2].Cost, 9);
  EXPECT_GE(heldAtTheRow, 60) << "the pointer did not stay on Cloakable";
  int toggles = 0;
  for (size_t i = 1; i < cloakable.size(); ++i) toggles += cloakable[i] != cloakable[i - 1];
  EXPECT_EQ(toggles, 1) << "only the new press toggles the row";
  EXPECT_NE(VehicleTable[2].Cloakable, DefaultVehicles[2].Cloakable) << "the new press did not toggle it";
}

// Save held for a second writes the files once; a second press writes them again.
TEST_F(Editor, SaveHeldForASecondWritesOnce) {
  ScriptedPlatform platform;
  PastTitle(platform);
  platform.Add(At(SaveSpot)).Add(ScriptInput{}, 400);
  platform.At(500 * Ms, HostEvent::Press()).At(1500 * Ms, HostEvent::Release());
  platform.At(2000 * Ms, HostEvent::Press()).At(2150 * Ms, HostEvent::Release());
  platform.At(2500 * Ms, HostEvent::KeyDown(ScanEscape));
  int saves = 0;
  std::vector<int> savesAt;  // saves so far, at 1.6 s
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    saves += TakeRules();
    if (savesAt.empty() && platform.nowMicros >= 1600 * Ms) savesAt.push_back(saves);
  };
  ASSERT_EQ(RunScripted(platform, program()), 0);
  ASSERT_EQ(savesAt.size(), 1u);
  EXPECT_EQ(savesAt[0], 1) << "a held Save wrote more than once";
  EXPECT_EQ(saves, 2);
}

// Defaults held while a file is dropped: the drop's value stays, the press restored once.
TEST_F(Editor, DefaultsHeldActsOnceSoADropDuringTheHoldStays) {
  const std::string mod = File("mod.ini", "[1TNK]\r\nCost=901\r\n");
  RestoreDefaults();
  VehicleTable[3].Cost = 555;
  MakeProgramFile(dir_.file("varnok"), WorkingTablesBlock());
  ScriptedPlatform platform;
  PastTitle(platform);
  platform.Add(At(DefaultsSpot, true), 10);
  ScriptInput drop = At(DefaultsSpot, true);
  drop.drop = mod;
  platform.Add(drop).Add(At(DefaultsSpot, true), 10).Add(ScriptInput{}).Add(Scan(ScanEscape));
  ASSERT_EQ(RunScripted(platform, program()), 0);
  EXPECT_EQ(VehicleTable[2].Cost, 901);
  EXPECT_EQ(VehicleTable[3].Cost, DefaultVehicles[3].Cost) << "Defaults did not act";
}

// The mark comes with an edit and goes when the tables are as stored again: after a Save,
// or when the edit is undone by hand.
TEST_F(Editor, TitleIsMarkedWhileTheTablesDifferFromTheStoredOnes) {
  ScriptedPlatform platform;
  std::vector<std::string> seen;  // the title as each screen shows it, changes only
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    const std::string now = platform.titles.empty() ? Plain : platform.titles.back();
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  };
  PastTitle(platform);
  OpenLightTank(platform);
  auto click = [&](Spot spot) { platform.Add(At(spot, true)).Add(At(spot), 3); };
  click(CloakableSpot);  // edited
  click(CloakableSpot);  // back as it was
  click(CloakableSpot);  // edited
  click(SaveSpot);       // stored
  click(DefaultsSpot);   // the defaults differ from what was stored
  platform.Add(Scan(ScanEscape));
  ASSERT_EQ(RunScripted(platform, program()), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{Plain, Marked, Plain, Marked, Plain, Marked}));
  for (const std::string& title : platform.titles) EXPECT_TRUE(title == Plain || title == Marked) << title;
}

// Imports change the tables without a page: given at the start or dropped, they mark too;
// given at the start, from the first frame on (the title screen's), before any click.
TEST_F(Editor, ImportsMarkTheTitle) {
  const std::string mod = File("mod.ini", "[1TNK]\r\nCost=901\r\n");
  struct Case {
    const char* name;
    bool atStart;
    std::string file;
    std::vector<std::string> titles;
    std::vector<std::string> shown;  // the title as the screens show it, changes only
  };
  for (const Case& c : {Case{"given at the start", true, mod, {Marked}, {Marked}},
                        Case{"dropped", false, mod, {Marked}, {Plain, Marked}}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> imports = c.atStart ? std::vector<std::string>{c.file} : std::vector<std::string>{};
    ScriptedPlatform platform;
    std::vector<std::string> shown;
    platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
      const std::string now = platform.titles.empty() ? Plain : platform.titles.back();
      if (shown.empty() || shown.back() != now) shown.push_back(now);
    };
    PastTitle(platform);
    ScriptInput input;
    if (!c.atStart) input.drop = c.file;
    platform.Add(input).Add(ScriptInput{}, 2).Add(Scan(ScanEscape));
    ASSERT_EQ(RunScripted(platform, program(), imports), 0);
    EXPECT_EQ(platform.titles, c.titles);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
