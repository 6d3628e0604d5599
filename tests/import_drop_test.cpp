// Files dropped onto the window and given with --import, through the whole program on
// scripted input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/import.h"
#include "base/runtime_error.h"
#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "rule_files/rules_import.h"
#include "rules/tables.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/files.h"
#include "support/modder_rules.h"
#include "support/screen_text.h"
#include "support/scripted_run.h"

namespace {

// Runs the whole program on a scripted platform and checks what dropped files and start imports do
// to the tables, the screen, the message boxes, standard error and the disk. The fixture gives a
// test its own directory with a copy of the program, makes it the current one, and collects the
// boxes in a list. A test first writes its files and queues frames, drops and keys in order;
// nothing happens until RunScripted plays them. Afterwards it reads the global tables and the
// boxes that the run left, so these checks must follow the run.
constexpr int PriceValueX = 195, PriceValueY = 72;  // the vehicle page's "Price:" value
constexpr uint8_t ValueColour = 21;

// The boxes the program asks for, instead of showing them.
std::vector<std::pair<std::string, std::string>> Boxes;
// A plain function has no test object to store into, so the boxes go to a list at file scope,
// which SetUp empties.
void RecordBox(const char* title, const char* text) { Boxes.emplace_back(title, text); }

class ImportDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp here and the test body does not run, but TearDown still does, so
    // TearDown may not rely on the steps below.
    if (!std::filesystem::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
    // The program runs from a copy, so that a save cannot touch the built file and the bytes can
    // be compared afterwards.
    std::filesystem::copy_file(AssembledProgramPath(), dir_.file("varnok"));
    programBytes_ = ReadFileBytes(dir_.file("varnok"));
    Boxes.clear();
    SetErrorDialog(RecordBox);
    // The environment belongs to the whole process. Tests that want the output on standard error
    // alone set this variable again themselves, and TearDown sets it for whatever runs next.
    unsetenv("VARNOK_NO_DIALOG");
  }
  std::string program() const { return dir_.file("varnok"); }
  void TearDown() override {
    SetErrorDialog(nullptr);
    setenv("VARNOK_NO_DIALOG", "1", 1);
  }
  // Writes the text byte for byte, so the CR LF in it reaches the importer unchanged, and returns
  // the full path.
  std::string File(const std::string& name, const std::string& text) {
    WriteFileBytes(dir_.file(name), std::vector<uint8_t>(text.begin(), text.end()));
    return dir_.file(name);
  }
  // Queues an input that carries only the path. Its place among the AddFrame calls decides between
  // which frames the file lands.
  void Drop(ScriptedPlatform& platform, const std::string& path) {
    ScriptInput input;
    input.drop = path;
    platform.Add(input);
  }
  // Nothing reached the disk: no RULES.INI, the program file as it was.
  void ExpectNothingWritten() {
    // The test directory is also the current directory, so a RULES.INI written under a relative
    // name would show up here too.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("RULES.INI")));
    EXPECT_EQ(ReadFileBytes(dir_.file("varnok")), programBytes_);
  }
  TempDir dir_;
  // Must stay below dir_: members are built in the order they are declared, and this one needs the
  // path. They are destroyed in reverse, so it also goes before the directory does.
  ScopedCwd cwd_{dir_.path()};
  std::vector<uint8_t> programBytes_;
};

TEST_F(ImportDrop, ADroppedFileChangesTheOpenPageAtTheNextFrame) {
  const std::string ini = File("mod.ini", "[1TNK]\r\nCost=900\r\nSpeed=12\r\n");
  // Semicolons as separators, an upper-case extension and a section name in lower case must all be
  // accepted.
  const std::string csv = File("Balance.CSV", "Section;Cost\r\n1tnk;1234\r\n");
  ScriptedPlatform platform;
  platform.keepScreens = true;
  PastTitle(platform);
  OpenLightTank(platform);
  AddFrame(platform, std::nullopt, false);
  Drop(platform, ini);
  AddFrame(platform, std::nullopt, false);
  Drop(platform, csv);
  AddFrame(platform, std::nullopt, false, ScanEscape);
  ASSERT_EQ(RunScripted(platform, program()), 0);

  const auto& screens = platform.Screens();
  // The lookups below subtract from the size, which is unsigned; with too few screens the index
  // would wrap round.
  ASSERT_GE(screens.size(), 6u);
  // Counts from the end, where 1 is the last screen, so the number of screens before the page
  // opened does not matter.
  auto shows = [&](size_t back, const char* text) {
    return ShowsText(screens[screens.size() - back].pixels.data(), PriceValueX, PriceValueY, ValueColour, text);
  };
  // Frames: ... page open (700), drop begins a frame that already shows 900, then 1234.
  EXPECT_TRUE(shows(5, "700"));
  EXPECT_TRUE(shows(4, "700"));
  EXPECT_TRUE(shows(3, "900"));
  EXPECT_TRUE(shows(2, "900"));
  EXPECT_TRUE(shows(1, "1234"));
  // The CSV has no Speed column, so the 12 from the first drop must survive the second.
  EXPECT_EQ(VehicleTable[2].Speed, 12);
  // Each accepted drop says in a box what it changed.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].first, AcceptedTitle);
  EXPECT_EQ(Boxes[0].second.rfind("Imported mod.ini: 2 values changed, ", 0), 0u) << Boxes[0].second;
  EXPECT_NE(Boxes[0].second.find("\nChanges:\n[1TNK] Cost: 700 -> 900\n[1TNK] Speed: "), std::string::npos)
      << Boxes[0].second;
  EXPECT_EQ(Boxes[1].first, AcceptedTitle);
  // The old value is 900 and not 700: the second import is compared with the tables as the first
  // one left them.
  EXPECT_NE(Boxes[1].second.find("\nChanges:\n[1TNK] Cost: 900 -> 1234\n"), std::string::npos) << Boxes[1].second;
  ExpectNothingWritten();
}

TEST_F(ImportDrop, ADropWhileThePromptIsOpenWaitsUntilItCloses) {
  // The name ends in neither .ini nor .csv, and the file is still to be imported.
  const std::string ini = File("RULES.INI.mod", "[1TNK]\r\nCost=900\r\n");
  ScriptedPlatform platform;
  std::vector<int> costs;  // the price at every screen update
  // The callback holds a reference to the list, which must live until the run is over.
  platform.onScreen = [&costs](const uint8_t*, const ScriptedPlatform::Palette&) {
    costs.push_back(VehicleTable[2].Cost);
  };
  PastTitle(platform);
  OpenLightTank(platform);
  AddFrame(platform, PriceSpot, true);  // opens the prompt
  AddFrame(platform, std::nullopt, false);
  // Dropped before the digit is typed, so an import that did not wait would put 900 into the table
  // ahead of the 5.
  Drop(platform, ini);
  TypeKey(platform, DigitScanCode('5'));
  AddFrame(platform, std::nullopt, false, ScanEnter);
  // The same key with the break bit is its release.
  AddFrame(platform, std::nullopt, false, static_cast<uint8_t>(ScanEnter | BreakBit));
  AddFrame(platform, std::nullopt, false);
  AddFrame(platform, std::nullopt, false, ScanEscape);
  ASSERT_EQ(RunScripted(platform, program()), 0);

  // The prompt stored 5 first; only then did the import bring 900.
  auto five = std::find(costs.begin(), costs.end(), 5);
  auto nine = std::find(costs.begin(), costs.end(), 900);
  ASSERT_NE(five, costs.end());
  // Needed for the comparison below: if 900 never appeared, the search would return the end, and 5
  // would still count as earlier.
  ASSERT_NE(nine, costs.end());
  EXPECT_LT(five, nine);
  EXPECT_EQ(VehicleTable[2].Cost, 900);
}

TEST_F(ImportDrop, ARefusedDropChangesNothingAndShowsTheFirstTenProblems) {
  std::string text = "[1TNK]\r\nCost=900\r\n";
  for (int i = 0; i < 12; ++i) text.append(1, '[').append(BuildingCodes[i + 1]).append("]\r\nPower=1.5\r\n");
  const std::string bad = File("bad.ini", text);
  ScriptedPlatform platform;
  PastTitle(platform);
  OpenLightTank(platform);
  AddFrame(platform, std::nullopt, false);
  Drop(platform, bad);
  AddFrame(platform, std::nullopt, false);
  Drop(platform, dir_.file("missing.ini"));
  AddFrame(platform, std::nullopt, false);
  AddFrame(platform, std::nullopt, false, ScanEscape);
  ASSERT_EQ(RunScripted(platform, program()), 0);  // the program went on to the Escape

  // The cost in the same file was valid, yet it must not be stored: one bad line refuses the whole
  // file.
  EXPECT_EQ(VehicleTable[2].Cost, 700);
  EXPECT_EQ(BuildingTable[1].Power, -200);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].first, "Import refused; nothing was changed.");
  std::string expected;
  for (int i = 0; i < 10; ++i)
    expected += "bad.ini line " + std::to_string(4 + 2 * i) + ": [" + BuildingCodes[i + 1] +
                "] Power=1.5: not a whole number\n";
  expected += "... and 2 more\n";
  EXPECT_EQ(Boxes[0].second, expected);
  EXPECT_EQ(Boxes[1].second, "cannot open " + dir_.file("missing.ini") + "\n");
  ExpectNothingWritten();
}

TEST_F(ImportDrop, ADroppedFolderOrPipeIsRefusedAtOnceAndAGoodDropNamesItsChanges) {
  std::filesystem::create_directory(dir_.file("folder.ini"));
  ASSERT_EQ(mkfifo(dir_.file("pipe.ini").c_str(), 0600), 0);
  // The misspelt key is deliberate. It earns a note and a suggestion but does not refuse the file,
  // so the cost is still imported.
  const std::string good = File("good.ini", "[1TNK]\r\nCost=900\r\n[E1]\r\nStrenght=5\r\n");
  ScriptedPlatform platform;
  PastTitle(platform);
  AddFrame(platform, std::nullopt, false);
  Drop(platform, dir_.file("folder.ini"));
  AddFrame(platform, std::nullopt, false);
  Drop(platform, dir_.file("pipe.ini"));  // no writer: an open that waits would never return
  AddFrame(platform, std::nullopt, false);
  Drop(platform, good);
  AddFrame(platform, std::nullopt, false);
  AddFrame(platform, std::nullopt, false, ScanEscape);
  // Started only now so that it holds the output of the run alone; the matching call below ends
  // the capture.
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunScripted(platform, program()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0].second, "cannot import " + dir_.file("folder.ini") + ": a directory, not a file\n");
  EXPECT_EQ(Boxes[1].second, "cannot import " + dir_.file("pipe.ini") + ": a pipe (FIFO), not a file\n");
  // The good drop's box: what the terminal says, but for the notes and changes beyond the first.
  EXPECT_EQ(Boxes[2].first, AcceptedTitle);
  const std::string& box = Boxes[2].second;
  EXPECT_EQ(box.rfind("Imported good.ini: 1 value changed, 4 notes;", 0), 0u) << box;
  EXPECT_NE(box.find("\nChanges:\n[1TNK] Cost: 700 -> 900\n"), std::string::npos) << box;
  EXPECT_NE(box.find("\nNotes:\n"), std::string::npos) << box;
  EXPECT_NE(box.find("good.ini line 4: [E1] Strenght= is not an infantry key; did you mean Strength?\n"),
            std::string::npos)
      << box;
  EXPECT_EQ(box.find("its other"), std::string::npos) << "good.ini has only object sections";
  EXPECT_EQ(VehicleTable[2].Cost, 900);
  EXPECT_NE(err.find("good.ini line 4: [E1] Strenght= is not an infantry key; did you mean Strength?\n"),
            std::string::npos)
      << err;
  // The file names two objects, 1TNK and E1; the other 70 are counted in one note.
  EXPECT_NE(err.find("good.ini: 70 objects not in the file kept their values\n"), std::string::npos) << err;
  // On the terminal the changes come before the summary, while the box opens with the summary.
  EXPECT_NE(err.find("[1TNK] Cost: 700 -> 900\nImported good.ini: 1 value changed, 4 notes;"), std::string::npos)
      << err;
  ExpectNothingWritten();
}

TEST_F(ImportDrop, StartImportsComeAfterTheStoredTablesAndARefusalEndsWith65) {
  // Both files set the cost and only the first sets the speed. Imports run in the order given, so
  // 950 must win while the speed of 12 stays.
  const std::string first = File("a.ini", "[1TNK]\r\nCost=900\r\nSpeed=12\r\n");
  const std::string second = File("b.csv", "Section,Cost\r\n1TNK,950\r\n");
  {
    ScriptedPlatform platform;
    PastTitle(platform);
    AddFrame(platform, std::nullopt, false, ScanEscape);
    ASSERT_EQ(RunScripted(platform, program(), {first, second}), 0);
    EXPECT_EQ(VehicleTable[2].Cost, 950);
    EXPECT_EQ(VehicleTable[2].Speed, 12);
  }
  {
    ScriptedPlatform platform;
    PastTitle(platform);
    AddFrame(platform, std::nullopt, false, ScanEscape);
    // The first file is good, but one refused file is enough to end the start. The queued title
    // and Escape are not reached.
    EXPECT_EQ(RunScripted(platform, program(), {first, File("c.ini", "[1TNK]\r\nCost=x\r\n")}), ExitRefused);
    EXPECT_EQ(platform.videoMode, 3);  // no window
    EXPECT_EQ(platform.screenUpdates, 0);
  }
  EXPECT_TRUE(Boxes.empty());  // the command line says it on standard error only
  ExpectNothingWritten();
}

TEST_F(ImportDrop, ADroppedFileWithOtherSectionsSaysInOneLineWhatASaveDoesWithThem) {
  // This test reads the messages from standard error and does not look at the boxes.
  setenv("VARNOK_NO_DIALOG", "1", 1);
  const std::string mine = File("mine.ini", ModderRulesIni());
  const std::string units = File("units.ini", "[1TNK]\r\nCost=900\r\n");
  ScriptedPlatform platform;
  PastTitle(platform);
  AddFrame(platform, std::nullopt, false);
  Drop(platform, mine);
  AddFrame(platform, std::nullopt, false);
  Drop(platform, units);
  AddFrame(platform, std::nullopt, false, ScanEscape);
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunScripted(platform, program()), 0);
  const std::string err = testing::internal::GetCapturedStderr();

  const size_t summary = err.find("Imported mine.ini: ");
  ASSERT_NE(summary, std::string::npos) << err;
  // Cuts out the one line after the summary, its newline included, so the checks below also prove
  // that the note follows directly.
  const size_t next = err.find('\n', summary) + 1;
  const std::string line = err.substr(next, err.find('\n', next) + 1 - next);
  EXPECT_EQ(line.find("mine.ini: its other "), 0u) << err;
  EXPECT_NE(line.find(" sections are not edited here; Save writes the game's standard text for them and keeps the "
                      "RULES.INI it replaces as RULES.INI.bak-<date>-<time>; to keep them, write the units into "
                      "your file with --write-into FILE, or only what differs from the built-in values with "
                      "--export-changes FILE.\n"),
            std::string::npos)
      << line;
  EXPECT_EQ(err.find("units.ini: its other"), std::string::npos) << err;  // only object sections
  // Holds whatever the first file set for this tank, because units.ini was dropped after it.
  EXPECT_EQ(VehicleTable[2].Cost, 900);
  ExpectNothingWritten();
}

// The window's Save after an import with other sections says on the terminal that they are
// not written and how to keep them, once for that import.
TEST_F(ImportDrop, ASaveAfterAnImportWithOtherSectionsSaysOnceThatTheyAreNotWritten) {
  setenv("VARNOK_NO_DIALOG", "1", 1);
  const std::string mine = File("mine.ini", ModderRulesIni());
  // Scratch tables for a second import outside the program. It supplies the expected note, so its
  // wording is not repeated here.
  TablesImage tables = DefaultTables();
  const std::string note = UnwrittenSectionsNote(ReadRulesFileText(ModderRulesIni(), "mine.ini", tables), "mine.ini");
  // An empty note would make the search below match the first newline in the output and prove
  // nothing.
  ASSERT_FALSE(note.empty());
  ScriptedPlatform platform;
  PastTitle(platform);
  // Each save is a move onto the button, a press and a release. Without the release, the second
  // press would not be a new click.
  for (int save = 0; save < 2; ++save) {
    AddFrame(platform, SaveSpot, false);
    AddFrame(platform, SaveSpot, true);
    AddFrame(platform, SaveSpot, false);
  }
  AddFrame(platform, std::nullopt, false, ScanEscape);
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunScripted(platform, program(), {mine}), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  const size_t others = err.find("mine.ini: its other ");
  const size_t at = err.find(note + "\n");
  ASSERT_NE(at, std::string::npos) << err;
  // If the import's note were absent, its position would be npos, the largest value, and this
  // would fail as well.
  EXPECT_LT(others, at) << "the import's own note comes first";
  EXPECT_EQ(err.find(note, at + 1), std::string::npos) << "said at the second Save too:\n" << err;
  // Shows that a save really wrote the file, so the note was not printed for a save that did
  // nothing.
  EXPECT_TRUE(std::filesystem::exists(dir_.file("RULES.INI")));
}

}  // namespace
