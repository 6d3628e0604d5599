// One edit from the click to the files, through the whole program on scripted input:
// "Vehicles", "Light tank", "Price:", 9 0 0 Enter, "Save"; then a new start.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "rules/tables.h"
#include "store/program_layout.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/files.h"
#include "support/screen_text.h"
#include "support/scripted_run.h"

namespace {

// Runs a private copy of the assembled program on scripted frames and judges it by RULES.INI, the
// bytes of the program file and the screens kept. Each test makes the fixture's directory current,
// queues its whole input and only then calls RunScripted. Section cuts the text from a header to
// just before the line break that precedes the next one, or to the end of the text; an absent
// header gives an empty string.
std::string Section(const std::string& text, const std::string& header) {
  size_t start = text.find(header + "\r\n");
  if (start == std::string::npos) return "";
  size_t end = text.find("\r\n[", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Saving writes into the program file itself, so each test works on a fresh copy and leaves the
// assembled program unchanged.
class EditRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so the copy is not tried, and the test body does not
    // run.
    if (!std::filesystem::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
    program_ = dir_.file("varnok");
    std::filesystem::copy_file(AssembledProgramPath(), program_);
  }
  TempDir dir_;
  std::string program_;
};

TEST_F(EditRoad, PriceTypedOnThePageReachesRulesIniAndTheProgramFile) {
  // RunScripted is told only the program's path, so the working directory decides where RULES.INI
  // is written.
  ScopedCwd cwd(dir_.path());
  {
    ScriptedPlatform platform;
    PastTitle(platform);
    OpenLightTank(platform);
    AddFrame(platform, PriceSpot, true);
    TypeKey(platform, 10);  // 9
    TypeKey(platform, 11);  // 0
    TypeKey(platform, 11);  // 0
    AddFrame(platform, std::nullopt, false, ScanEnter);
    AddFrame(platform, SaveSpot, true);
    AddFrame(platform, std::nullopt, false, ScanEscape);
    ASSERT_EQ(RunScripted(platform, program_), 0);
  }

  std::string rules = ReadFileText(dir_.file("RULES.INI"));
  std::string tank = Section(rules, "[1TNK]");
  ASSERT_FALSE(tank.empty());
  // The line breaks on both sides make this a whole-line match, so Cost=9000 would not pass.
  EXPECT_NE(tank.find("\r\nCost=900\r\n"), std::string::npos) << tank;
  // Nothing but the price changed: the rest of the section is the default one.
  EXPECT_EQ(tank.find("Sensors=yes"), std::string::npos);
  EXPECT_EQ(tank.find("DoubleOwned=yes"), std::string::npos);

  auto bytes = ReadFileBytes(program_);
  // The stored block follows the program image: picture, infantry records, then vehicle records.
  // The Light tank has index 1, so one record is skipped.
  size_t cost = ImageEnd(program_) + PictureSize + InfantryBlockSize + sizeof(VehicleRecord) * 1 +
                offsetof(VehicleRecord, Cost);
  // Both bytes of the price are read next, so the higher index has to be inside the file.
  ASSERT_LT(cost + 1, bytes.size());
  // The low byte comes first: 0x84 | 0x03 << 8 is 132 + 768 = 900.
  EXPECT_EQ(bytes[cost] | bytes[cost + 1] << 8, 900);

  // A new start with cleared tables loads the stored block; the page shows the price,
  // and the pass after "Defaults" shows the default price again.
  std::fill(std::begin(VehicleTable), std::end(VehicleTable), VehicleRecord{});
  ScriptedPlatform again;
  again.keepScreens = true;
  PastTitle(again);
  OpenLightTank(again);
  // Save is not pressed in this run, so the effect of Defaults is checked on the page alone.
  AddFrame(again, DefaultsSpot, true);
  AddFrame(again, std::nullopt, false);
  AddFrame(again, std::nullopt, false, ScanEscape);
  ASSERT_EQ(RunScripted(again, program_), 0);
  const auto& screens = again.Screens();
  // The size is unsigned, and size - 2 would wrap round on a shorter list.
  ASSERT_GE(screens.size(), 3u);
  const uint8_t* beforeDefaults = screens[screens.size() - 2].pixels.data();
  const uint8_t* afterDefaults = screens.back().pixels.data();
  EXPECT_TRUE(ShowsText(beforeDefaults, 195, 72, 21, "900"));
  EXPECT_TRUE(ShowsText(afterDefaults, 195, 72, 21, "700"));
  EXPECT_TRUE(ShowsText(afterDefaults, 205, 35, 31, "Light tank"));
}

// What a key sequence typed into the light tank's price prompt leaves in RULES.INI, the
// whole program running: the keys, then Save, then Escape to end.
struct KeyStep {
  uint8_t make;
  char32_t typed = 0;  // what the host layout typed with the key
  int frames = 1;      // held this long, then released
};
struct EntryCase {
  // Also becomes the end of the test's name, so it must be unique and made of characters
  // GoogleTest allows there.
  const char* name;
  std::vector<KeyStep> keys;
  int cost;
  bool minigunner = false;  // typed into the Minigunner's price, which goes below 0, not the tank's
};
// GoogleTest finds this by its signature and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

constexpr uint8_t Escape = ScanEscape, Backspace = ScanBackspace, Enter = ScanEnter;
// Takes 0 to 9. Zero needs its own branch because its key does not come before the 1: Digit(5) is
// ScanOne + 4, while d = 0 would give ScanOne - 1.
constexpr uint8_t Digit(int d) { return static_cast<uint8_t>(d == 0 ? ScanZero : ScanOne + d - 1); }
// A keypad key has the same code with and without NumLock; the cases tell the two apart by the
// typed character.
constexpr uint8_t Pad1 = 0x4F, Pad2 = 0x50, Pad7 = 0x47;

// 700 is the tank's default price, so it stands for an entry that was cancelled. The -999 case has
// no Enter: its fourth character must complete the entry. In the held Backspace case one press
// lasting 5 frames has to remove all three digits, and Enter on the empty entry then stores 0.
// Where a minus is refused, the digits after it still count, which gives 50.
const EntryCase EntryCases[] = {
    {"MinusFiftyEnter", {{ScanMinus}, {Digit(5)}, {Digit(0)}, {Enter}}, -50, true},
    {"MinusOnTheFrenchSixKeyDigitsByPosition", {{Digit(6), U'-'}, {Digit(5), U'('}, {Digit(0), U'\u00E0'}, {Enter}},
     -50, true},
    {"MinusBesideTheRightShiftOnGerman", {{0x35, U'-'}, {Digit(5), U'5'}, {Digit(0), U'0'}, {Enter}}, -50, true},
    {"NoMinusWhereThePriceStartsAtZero", {{ScanMinus}, {Digit(5)}, {Digit(0)}, {Enter}}, 50},
    {"NoFifthDigitPastTheMinigunnersLowestPrice", {{ScanMinus}, {Digit(9)}, {Digit(9)}, {Digit(9)}}, -999, true},
    {"KeypadDigitsWithNumLock", {{Pad1, U'1'}, {Pad2, U'2'}, {Pad7, U'7'}, {Enter}}, 127},
    {"KeypadWithoutNumLockTypesNothing", {{Pad1}, {Pad2}, {Digit(4)}, {Enter}}, 4},
    {"BackspaceCorrectsASlip", {{Digit(1)}, {Digit(2)}, {Backspace}, {Digit(3)}, {Enter}}, 13},
    {"BackspacePastTheStart", {{Backspace}, {Digit(1)}, {Backspace}, {Backspace}, {Digit(5)}, {Enter}}, 5},
    {"HeldBackspaceEmptiesTheEntry", {{Digit(8)}, {Digit(8)}, {Digit(8)}, {Backspace, 0, 5}, {Enter}}, 0},
    {"EscapeAfterDigitsKeepsThePrice", {{Digit(9)}, {Digit(9)}, {Escape}}, 700},
    {"EscapeAtOnceKeepsThePrice", {{Escape}}, 700},
    {"HeldEscapeAfterTheCancelDoesNotQuit", {{ScanMinus}, {Escape, 0, 300}}, 700},
    {"EnterAloneStoresZero", {{Enter}}, 0},
};

class TypedEntry : public EditRoad, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(TypedEntry, StoresWhatWasTypedOrKeepsThePrice) {
  const EntryCase& c = GetParam();
  ScopedCwd cwd(dir_.path());
  ScriptedPlatform platform;
  PastTitle(platform);
  if (c.minigunner) {
    AddFrame(platform, InfantrySpot, true);
    AddFrame(platform, MinigunnerSpot, true);
  } else {
    OpenLightTank(platform);
  }
  AddFrame(platform, PriceSpot, true);
  for (const KeyStep& key : c.keys) {
    ScriptInput press;
    press.scanCode = key.make;
    press.typed = key.typed;
    platform.Add(press, key.frames);
    // The release is built from the same make code and typed character as the press, because this
    // frame carries a scan code alone and no character to translate it by.
    AddFrame(platform, std::nullopt, false, static_cast<uint8_t>(LayoutScanCode(key.make, key.typed) | BreakBit));
  }
  AddFrame(platform, std::nullopt, false);
  AddFrame(platform, SaveSpot, true);
  AddFrame(platform, std::nullopt, false, Escape);
  ASSERT_EQ(RunScripted(platform, program_), 0);

  // The directory starts with nothing but the program copy, so the file proves that Save was
  // reached. A held Escape that quit the editor early would fail here, with a clear message.
  ASSERT_TRUE(std::filesystem::exists(dir_.file("RULES.INI"))) << "the editor ended before Save";
  std::string unit = Section(ReadFileText(dir_.file("RULES.INI")), c.minigunner ? "[E1]" : "[1TNK]");
  EXPECT_NE(unit.find("\r\nCost=" + std::to_string(c.cost) + "\r\n"), std::string::npos) << unit;
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedEntry, ::testing::ValuesIn(EntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
