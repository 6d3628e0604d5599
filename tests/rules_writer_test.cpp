/*
 * Saves real RULES.INI files into temporary directories and checks their text, permission bits and
 * the directory left behind. WriteRules takes no path and writes into the working directory, so
 * the tests first move into a fresh directory. The record tables are global and keep their edits,
 * which is why tests begin with RestoreDefaults. The text is checked in three ways: against fixed
 * lines, as differences from a saved baseline, and through a small reader whose result is compared
 * with key and value pairs rebuilt from the tables. Steps that drop privileges, set limits or may
 * hang run in a child process, and its exit status and output are then compared.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rule_files/rules_writer.h"
#include "rule_files/template.h"
#include "rules/tables.h"
#include "support/child.h"
#include "support/files.h"

namespace {

// Keeps empty pieces, so "a\r\nb\r\n" split at "\r\n" gives "a", "b" and "", and a text without
// the separator gives one piece. The separator must not be empty: the search would then stop
// advancing.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + sep.size())
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The lines of a CR LF text file; fails the test on a bare CR or LF or a missing last end.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines = Split(text, "\r\n");
  // Split returns at least one piece, so back() and pop_back() have an element even for an empty
  // text. EXPECT is used because the ASSERT macros need a function that returns void.
  EXPECT_EQ(lines.back(), "") << "text after the last line end";
  lines.pop_back();
  // The pairs are gone after the split, so a CR or LF still inside a line had no partner.
  for (const std::string& line : lines)
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF in: " << line;
  return lines;
}

// Sorted because directory_iterator gives no fixed order. Hidden names are listed too, so a
// leftover temporary file shows up in the comparisons.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Follows links, since it uses stat. The mask keeps the permission, set-id and sticky bits and
// drops the file type.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// umask can be read just by setting it, so the mask is 0 for a moment and then put back. The mask
// belongs to the whole process.
mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Without effective capabilities root is held to permission bits like any user.
bool DropEffectiveCapabilities() {
  // Version 3 of the interface holds 64 capability bits in two 32-bit elements, hence the array of
  // two. Pid 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2];
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // Clears just the effective sets; the permitted ones are passed back as read. Lowering the
  // effective set needs no privilege, so this works for an ordinary user as well.
  for (auto& d : data) d.effective = 0;
  return syscall(SYS_capset, &header, data) == 0;
}

// Gives each test default tables and a working directory of its own.
class RulesWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { RestoreDefaults(); }

  // Finds the file under dir because cwd has made that the working directory; WriteRules itself is
  // told no place.
  std::string Save() {
    WriteRules();
    return ReadFileText(dir.file("RULES.INI"));
  }

  // Must stay declared before cwd: members are initialised in declaration order and cwd reads
  // dir.path(). Destruction runs the other way round.
  TempDir dir;
  ScopedCwd cwd{dir.path()};
};

// --- The defaults -----------------------------------------------------------------------

TEST_F(RulesWriterTest, DefaultsGiveHeadSectionsAndTailWithCrLfEverywhere) {
  std::string text = Save();
  // Without this check a shorter text would make size() - 9 wrap around and substr throw.
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text.substr(text.size() - 9), "Rate=.1\r\n");
  std::vector<std::string> lines = CrLfLines(text);
  // 331 lines up to the first generated section, 1,702 generated and 707 of tail. It is an ASSERT
  // because the fixed indices below would otherwise read past the end.
  ASSERT_EQ(lines.size(), 2740u);

  // Stops at the first difference, as one missing line would shift and fail all that follow it.
  for (size_t i = 0; i < TemplateHeadLines; ++i) ASSERT_EQ(lines[i], TemplateHead[i]) << "head line " << i + 1;
  EXPECT_EQ(lines[329], "DestroyWalls=no");
  EXPECT_EQ(lines[330], "");
  const size_t tailStart = 331 + 1702;
  for (size_t i = 0; i < TemplateTailLines; ++i)
    ASSERT_EQ(lines[tailStart + i], TemplateTail[i]) << "tail line " << i + 1;
  EXPECT_EQ(lines[tailStart], "[Colt45]");

  // The 1,702 lines between are 72 sections, each closed by exactly one empty line.
  std::vector<std::string> headers;
  // Outside a section a header must come next, so two empty lines in a row fail there. Inside one,
  // a header that follows without an empty line fails for want of '='.
  bool inSection = false;
  for (size_t i = 331; i < tailStart; ++i) {
    const std::string& line = lines[i];
    if (!inSection) {
      ASSERT_TRUE(line.size() > 2 && line.front() == '[' && line.back() == ']') << "line " << i + 1;
      headers.push_back(line);
      inSection = true;
    } else if (line.empty()) {
      inSection = false;
    } else {
      ASSERT_NE(line.find('='), std::string::npos) << "line " << i + 1;
    }
  }
  // The last generated section must be closed before the tail begins.
  EXPECT_FALSE(inSection);
  // 14 infantry, 26 vehicle and 32 building sections. The indices checked below are the first and
  // last of each group, so a record that moves to another group or is lost at an edge is noticed.
  ASSERT_EQ(headers.size(), 72u);
  EXPECT_EQ(headers[0], "[DOG]");
  EXPECT_EQ(headers[13], "[CHAN]");
  EXPECT_EQ(headers[14], "[V2RL]");
  EXPECT_EQ(headers[39], "[HIND]");
  EXPECT_EQ(headers[40], "[IRON]");
  EXPECT_EQ(headers[71], "[BARB]");
}

// Returns the header and the lines up to, but not including, the empty line that closes the
// section. An unknown header gives an empty vector, which then fails the caller's comparison.
std::vector<std::string> SectionOf(const std::vector<std::string>& lines, const std::string& header) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != header) continue;
    size_t end = i;
    while (end < lines.size() && !lines[end].empty()) ++end;
    return std::vector<std::string>(lines.begin() + i, lines.begin() + end);
  }
  return {};
}

TEST_F(RulesWriterTest, DefaultDogAndMissileSiloSections) {
  std::vector<std::string> lines = CrLfLines(Save());
  const std::vector<std::string> dog = {
      "[DOG]",          "Ammo=-1",       "Armor=none",        "Cloakable=no",      "Cost=200",
      "Explodes=no",    "GuardRange=7",  "Invisible=no",      "Owner=allies,soviet", "Points=5",
      "Prerequisite=KENN", "Primary=DogJaw", "Selfhealing=no", "Sight=5",           "Strength=12",
      "TechLevel=3",    "Sensors=no",    "DoubleOwned=no",    "C4=no",             "FraidyCat=no",
      "Infiltrate=no",  "IsCanine=yes",  "Speed=4"};
  EXPECT_EQ(SectionOf(lines, "[DOG]"), dog);
  // The section has 23 lines, so line index 354 must be its closing empty line. This also ties
  // [DOG] to the first place after the head.
  EXPECT_EQ(lines[331 + dog.size()], "");

  // Primary=none comes from weapon index 36, whereas index 0 gives no line at all, as for the
  // absent Secondary. Plain numbers are written even when zero or negative, as Storage=0 and
  // Power=-100 show.
  const std::vector<std::string> silo = {
      "[MSLO]",          "Ammo=-1",       "Armor=heavy",     "Cost=2500",       "Explodes=yes",
      "Owner=allies,soviet", "Points=90", "Prerequisite=STEK", "Primary=none",  "Selfhealing=no",
      "Sight=5",         "Strength=400",  "TechLevel=13",    "Sensors=no",      "BaseNormal=yes",
      "Adjacent=1",      "Bib=no",        "Capturable=no",   "Crewed=yes",      "Power=-100",
      "Powered=no",      "Repairable=yes", "Storage=0",      "Unsellable=no",   "WaterBound=no"};
  EXPECT_EQ(SectionOf(lines, "[MSLO]"), silo);
}

// --- Edits and the lines they give ------------------------------------------------------

struct Change {
  const char* from;  // a line of the default section
  const char* to;    // its replacement lines, '\n'-separated; "" removes it
};

struct EditCase {
  const char* what;
  // A plain function pointer, so the lambdas capture nothing and work on the global tables.
  void (*edit)();
  const char* section;
  std::vector<Change> changes;  // none: the section stays as in the defaults
};

// Table indices start at 1: InfantryTable[1] is [DOG], VehicleTable[1] is [V2RL] and
// BuildingTable[21] is [MSLO]. An edit sets just the fields it names and the rest keep their
// defaults. "Prerequisite 5 and 0", for instance, sets the first field alone and relies on the
// dog's second one being 0. Values are chosen at the edges: weapon 36 still has a text and 37 has
// none, prerequisite 32 is the last code and 33 gives nothing.
const EditCase EditCases[] = {
    {"Armor 0", [] { InfantryTable[1].Armor = 0; }, "[DOG]", {{"Armor=none", ""}}},
    {"Armor 6", [] { InfantryTable[1].Armor = 6; }, "[DOG]", {{"Armor=none", ""}}},
    {"Armor 5", [] { InfantryTable[1].Armor = 5; }, "[DOG]", {{"Armor=none", "Armor=concrete"}}},
    {"Owner 3", [] { InfantryTable[1].Owner = 3; }, "[DOG]", {{"Owner=allies,soviet", ""}}},
    {"Owner 0", [] { InfantryTable[1].Owner = 0; }, "[DOG]", {{"Owner=allies,soviet", "Owner=soviet"}}},
    {"ROT -5, Reload 0", [] { InfantryTable[1].ROT = -5; InfantryTable[1].Reload = 0; }, "[DOG]", {}},
    {"Reload -1", [] { InfantryTable[1].Reload = -1; }, "[DOG]", {}},
    {"ROT 7, Reload 3", [] { InfantryTable[9].ROT = 7; InfantryTable[9].Reload = 3; }, "[E7]",
     {{"Selfhealing=no", "ROT=7\nReload=3\nSelfhealing=no"}}},
    {"switch byte 2", [] { InfantryTable[1].Cloakable = 2; }, "[DOG]", {{"Cloakable=no", "Cloakable=yes"}}},
    {"switch byte 255", [] { BuildingTable[21].WaterBound = 255; }, "[MSLO]", {{"WaterBound=no", "WaterBound=yes"}}},
    {"Cost -32768", [] { InfantryTable[1].Cost = -32768; }, "[DOG]", {{"Cost=200", "Cost=-32768"}}},
    {"Power 32767", [] { BuildingTable[21].Power = 32767; }, "[MSLO]", {{"Power=-100", "Power=32767"}}},
    {"Passengers 0 to -7", [] { VehicleTable[1].Passengers = -7; }, "[V2RL]", {{"Passengers=0", "Passengers=-7"}}},
    // Prerequisites.
    {"Prerequisite 5 and 0", [] { InfantryTable[1].Prerequisite1 = 5; }, "[DOG]",
     {{"Prerequisite=KENN", "Prerequisite=WEAP"}}},
    {"Prerequisite 5 and 18", [] { InfantryTable[1].Prerequisite1 = 5; InfantryTable[1].Prerequisite2 = 18; },
     "[DOG]", {{"Prerequisite=KENN", "Prerequisite=WEAP,DOME"}}},
    {"Prerequisite 0 and 0", [] { InfantryTable[1].Prerequisite1 = 0; }, "[DOG]", {{"Prerequisite=KENN", ""}}},
    {"Prerequisite 0 and 18", [] { InfantryTable[1].Prerequisite1 = 0; InfantryTable[1].Prerequisite2 = 18; },
     "[DOG]", {{"Prerequisite=KENN", "Prerequisite=DOME"}}},
    {"Prerequisite 32 and 1", [] { BuildingTable[1].Prerequisite1 = 32; BuildingTable[1].Prerequisite2 = 1; },
     "[IRON]", {{"Prerequisite=STEK", "Prerequisite=BARB,IRON"}}},
    {"Prerequisite second dropped", [] { VehicleTable[1].Prerequisite2 = 0; }, "[V2RL]",
     {{"Prerequisite=WEAP,DOME", "Prerequisite=WEAP"}}},
    // Weapons.
    {"Primary 0", [] { InfantryTable[1].Primary = 0; }, "[DOG]", {{"Primary=DogJaw", ""}}},
    {"Primary 36", [] { InfantryTable[1].Primary = 36; }, "[DOG]", {{"Primary=DogJaw", "Primary=none"}}},
    {"Secondary 36", [] { InfantryTable[1].Secondary = 36; }, "[DOG]",
     {{"Primary=DogJaw", "Primary=DogJaw\nSecondary=none"}}},
    {"Primary 36 to 0", [] { BuildingTable[21].Primary = 0; }, "[MSLO]", {{"Primary=none", ""}}},
    {"Primary 1 and Secondary 35", [] { InfantryTable[1].Primary = 1; InfantryTable[1].Secondary = 35; }, "[DOG]",
     {{"Primary=DogJaw", "Primary=Colt45\nSecondary=SCUD"}}},
    // Indices outside their tables count as 0.
    {"Primary 37", [] { InfantryTable[1].Primary = 37; }, "[DOG]", {{"Primary=DogJaw", ""}}},
    {"Primary -1", [] { InfantryTable[1].Primary = -1; }, "[DOG]", {{"Primary=DogJaw", ""}}},
    {"Secondary 1000", [] { BuildingTable[12].Secondary = 1000; }, "[AGUN]", {{"Secondary=ZSU-23", ""}}},
    {"Prerequisite 33 and 0", [] { InfantryTable[1].Prerequisite1 = 33; }, "[DOG]", {{"Prerequisite=KENN", ""}}},
    {"Prerequisite -1 and 18", [] { InfantryTable[1].Prerequisite1 = -1; InfantryTable[1].Prerequisite2 = 18; },
     "[DOG]", {{"Prerequisite=KENN", "Prerequisite=DOME"}}},
    {"Prerequisite 5 and 40", [] { VehicleTable[1].Prerequisite2 = 40; }, "[V2RL]",
     {{"Prerequisite=WEAP,DOME", "Prerequisite=WEAP"}}},
    {"Prerequisite -32768 and -1", [] { BuildingTable[1].Prerequisite1 = -32768; BuildingTable[1].Prerequisite2 = -1; },
     "[IRON]", {{"Prerequisite=STEK", ""}}},
    // Vehicles and buildings follow the same rules.
    {"vehicle Armor 0, Reload 3", [] { VehicleTable[1].Armor = 0; VehicleTable[1].Reload = 3; }, "[V2RL]",
     {{"Armor=light", ""}, {"ROT=5", "ROT=5\nReload=3"}}},
    {"building Armor 6, Owner 3, ROT -5", [] { BuildingTable[11].Armor = 6; BuildingTable[11].Owner = 3; BuildingTable[11].ROT = -5; },
     "[GUN]", {{"Armor=heavy", ""}, {"Owner=allies", ""}, {"ROT=12", ""}}},
};

class RulesWriterEdits : public RulesWriterTest {
 protected:
  void SetUp() override {
    // The tables must be restored before the baseline is saved, or it would hold what an earlier
    // test left in them.
    RulesWriterTest::SetUp();
    defaults = CrLfLines(Save());
  }
  std::vector<std::string> defaults;
};

TEST_F(RulesWriterEdits, EachEditChangesOnlyItsLines) {
  for (const EditCase& c : EditCases) {
    SCOPED_TRACE(c.what);
    // Undoes the edit of the previous case, which would otherwise show up as an extra difference
    // in this one.
    RestoreDefaults();
    c.edit();
    std::vector<std::string> written = CrLfLines(Save());

    // The whole file is compared, not just the section, so an edit that leaks into another record
    // fails too.
    std::vector<std::string> expected = defaults;
    auto begin = std::find(expected.begin(), expected.end(), c.section);
    ASSERT_NE(begin, expected.end());
    for (const Change& change : c.changes) {
      // The search ends at the section's closing empty line, because a line such as Armor=none
      // occurs in many sections and a later one must not be taken.
      auto end = std::find(begin, expected.end(), std::string());
      auto at = std::find(begin, end, change.from);
      ASSERT_NE(at, end) << change.from;
      // erase returns the place after the removed line, so the replacement goes in exactly where
      // the old line stood and the key order is kept.
      at = expected.erase(at);
      // An empty replacement has to be skipped here: Split would turn it into one empty string and
      // so insert a blank line.
      if (*change.to) {
        std::vector<std::string> to = Split(change.to, "\n");
        expected.insert(at, to.begin(), to.end());
      }
      // Erasing and inserting may invalidate the iterators, so the header is looked up again
      // before the next change.
      begin = std::find(expected.begin(), expected.end(), c.section);
    }
    EXPECT_EQ(written, expected);
  }
}

// --- Repeated Saves and the read-only mark ----------------------------------------------

TEST_F(RulesWriterTest, RepeatedSavesAreIdenticalAndReplaceTheReadOnlyFile) {
  const std::string rules = dir.file("RULES.INI");
  // The comma operator makes the write finish before the file is read.
  std::vector<uint8_t> first = (WriteRules(), ReadFileBytes(rules));
  // The umask applies as for a newly created file: under 0022 the mode is 0444, under 0077 it is
  // 0400.
  EXPECT_EQ(ModeOf(rules), 0444 & ~CurrentUmask());
  std::vector<uint8_t> second = (WriteRules(), ReadFileBytes(rules));
  EXPECT_EQ(first, second);
  EXPECT_EQ(ModeOf(rules), 0444 & ~CurrentUmask());

  // Once more without privileges, so that root too meets the read-only file as a user does.
  VehicleTable[2].Cost = 900;
  // The capabilities are dropped in the child so that the test process keeps its own. The new cost
  // is set beforehand so that the child saves it, and the parent sees the result through the file.
  ChildResult child = RunInChild([] {
    // 90 differs from the codes the writer ends with here, so a failed setup is not mistaken for a
    // failed save.
    if (!DropEffectiveCapabilities()) _exit(90);
    WriteRules();
  });
  ASSERT_EQ(child.status, 0) << child.out;
  std::vector<std::string> lines = CrLfLines(ReadFileText(rules));
  std::vector<std::string> tank = SectionOf(lines, "[1TNK]");
  EXPECT_NE(std::find(tank.begin(), tank.end(), "Cost=900"), tank.end());
  EXPECT_EQ(ModeOf(rules), 0444 & ~CurrentUmask());
  // The file was replaced three times by now, and no temporary file may remain beside it.
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"RULES.INI"});
}

TEST_F(RulesWriterTest, WriteRulesFileWritesTheSameTextUnderAnyNameWithoutSync) {
  std::string viaCwd = Save();
  WriteRulesFile(dir.file("other.ini").c_str(), false);
  EXPECT_EQ(ReadFileText(dir.file("other.ini")), viaCwd);
}

// --- Failures ---------------------------------------------------------------------------

struct FailureCase {
  const char* what;
  void (*prepareParent)(const std::string& dir);  // runs before the child
  void (*prepareChild)();                         // runs in the child before WriteRules
  // Expected both as the child's exit status and as the number in the printed report.
  int code;
};

const FailureCase FailureCases[] = {
    {"directory that cannot be written",
     [](const std::string& d) { ASSERT_EQ(chmod(d.c_str(), 0555), 0); },
     [] {
       // Root would pass over the 0555 mode and the save would succeed.
       if (!DropEffectiveCapabilities()) _exit(90);
     },
     5},
    {"full disk",
     [](const std::string&) {},
     [] {
       // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
       // ignored the write call fails instead, and the writer gets an error it can report.
       signal(SIGXFSZ, SIG_IGN);
       rlimit limit{10000, 10000};  // well below the file's size
       // A code other than 90, so the status tells which setup step failed.
       if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(91);
     },
     101},
};

const char* const OldRules = " RULES.INI\r\n\r\n[General]\r\nCrateMinimum=1\r\n";

// Uses no fixture, because each case needs a fresh directory that it may make unwritable.
TEST(RulesWriterFailures, FailureReportsAndLeavesTheOldFileAlone) {
  // Static, so the child's lambda can reach the case without capturing it. It has to be set before
  // RunInChild is called.
  static const FailureCase* current;
  for (const FailureCase& c : FailureCases) {
    SCOPED_TRACE(c.what);
    RestoreDefaults();
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::string rules = dir.file("RULES.INI");
    // The old file is created before prepareParent, since an ordinary user could add nothing to a
    // 0555 directory.
    WriteFileBytes(rules, std::vector<uint8_t>(OldRules, OldRules + std::strlen(OldRules)));
    c.prepareParent(dir.path());
    current = &c;
    ChildResult child = RunInChild([] {
      current->prepareChild();
      WriteRules();
    });
    // Gives write permission back, without which an ordinary user could not delete the directory's
    // contents.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(child.status, c.code);
    EXPECT_EQ(child.out, Report(c.code, "WriteRules"));
    // The old text must be whole and, by the next check, alone: in the full disk case the part
    // written before the limit may not be left under another name.
    EXPECT_EQ(ReadFileText(rules), OldRules);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"RULES.INI"});
  }
}

// Something other than a file in the place of RULES.INI is reported and left as it was.
TEST(RulesWriterFailures, TargetThatIsNoFileIsReportedAndLeftAlone) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* reason;
  } cases[] = {
      {"directory",
       [](const std::string& p) {
         ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
         // Makes the directory non-empty, so the check at the end can tell whether its contents
         // were kept.
         ASSERT_EQ(mkdir((p + "/keep").c_str(), 0755), 0);
       },
       "it is a directory"},
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreDefaults();
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const std::string rules = dir.file("RULES.INI");
    c.make(rules);
    // Read back rather than assumed, because the umask takes bits away from the modes given to
    // mkdir and mkfifo. stat does not open the FIFO, so this cannot block.
    const mode_t mode = ModeOf(rules);
    ChildResult child = RunInChild([] {
      // If the save does hang, SIGALRM ends the child and the status check fails, instead of the
      // whole run standing still.
      alarm(20);  // a FIFO opened for reading would wait for a writer
      WriteRules();
    });
    EXPECT_EQ(child.status, 5);
    EXPECT_EQ(child.out, Report(5, "WriteRules"));
    // Code 5 is the same as for an unwritable directory; the reason on the error output is what
    // tells the cases apart.
    EXPECT_EQ(child.err, std::string("varnok: cannot replace RULES.INI: ") + c.reason + "\n");
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"RULES.INI"});
    EXPECT_EQ(ModeOf(rules), mode);
    if (std::filesystem::is_directory(rules)) {
      EXPECT_EQ(DirectoryEntries(rules), std::vector<std::string>{"keep"});
    }
  }
}

// A link named RULES.INI is replaced, never followed; of the files beside it only the
// editor's own leftovers go.
TEST(RulesWriterTargets, OnlyTheEditorsOwnFilesAreTouched) {
  RestoreDefaults();
  TempDir dir;
  ScopedCwd cwd(dir.path());
  const std::string secret = dir.file("secret");
  WriteFileBytes(secret, {'k', 'e', 'e', 'p'});
  // Set explicitly so that the umask plays no part. The mode also differs from the read-only one a
  // save gives, so a save that went through the link would show.
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(symlink("secret", "RULES.INI"), 0);
  const std::string stale = "RULES.INI.varnok-AbCdEfGh.tmp";     // a killed Save's leftover
  const std::string foreign = "RULES.INI.varnok-Ab.tmp";         // not of the editor's naming
  const std::string trap = "RULES.INI.varnok-LinkLink.tmp";      // the naming, but a link
  WriteFileBytes(dir.file(stale), {'x'});
  WriteFileBytes(dir.file(foreign), {'y'});
  ASSERT_EQ(symlink("secret", trap.c_str()), 0);

  WriteRules();

  struct stat st;
  // lstat is needed here: stat would follow a remaining link and find the regular file behind it.
  ASSERT_EQ(lstat("RULES.INI", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "RULES.INI is still a link";
  // rfind with position 0 can match at the very start alone, so this is a "starts with" test that
  // does not search the rest.
  EXPECT_EQ(ReadFileText("RULES.INI").rfind(" RULES.INI\r\n", 0), 0u);
  EXPECT_EQ(ReadFileText(secret), "keep");
  EXPECT_EQ(ModeOf(secret), 0600u);
  // The stale file is gone. The foreign name, with two characters where the stale one has eight,
  // stays, and so does the link although its name fits the pattern.
  EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"RULES.INI", foreign, trap, "secret"}));
}

// --- An independent reader --------------------------------------------------------------

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Vectors rather than maps, so that comparisons also see the order of lines and repeated keys.
struct IniFile {
  std::string title;
  std::vector<std::pair<std::string, Pairs>> sections;  // in file order
};

IniFile ReadIni(const std::string& text) {
  IniFile ini;
  std::vector<std::string> lines = CrLfLines(text);
  // An empty text gives no lines and so an IniFile without title or sections.
  if (lines.empty()) return ini;
  ini.title = lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (line.front() == '[') {
      EXPECT_EQ(line.back(), ']') << line;
      // Drops the brackets: "[DOG]" has 5 characters, and substr(1, 3) leaves "DOG".
      ini.sections.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    size_t eq = line.find('=');
    EXPECT_TRUE(eq != std::string::npos && !ini.sections.empty()) << "line " << i + 1 << ": " << line;
    // EXPECT does not stop the function, so a bad line is skipped here before npos or back() of an
    // empty list could be used.
    if (eq == std::string::npos || ini.sections.empty()) continue;
    // Splits at the first '=', so a further one stays in the value.
    ini.sections.back().second.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return ini;
}

// What a section must hold, built straight from a record's fields.
void Num(Pairs& p, const char* key, int v) { p.push_back({key, std::to_string(v)}); }
// Any non-zero byte counts as yes, including 2 and 255.
void Flag(Pairs& p, const char* key, int v) { p.push_back({key, v != 0 ? "yes" : "no"}); }

// An index outside 1 to 32 gives an empty string without touching the table; the callers take that
// as "write nothing".
std::string Building(int i) { return (i >= 1 && i <= 32) ? BuildingCodes[i] : ""; }
// Index 36 is in range and its text is "none", so it does produce a line, unlike 0 or 37.
std::string Weapon(int i) { return (i >= 1 && i <= 36) ? WeaponKeys[i] : ""; }

// Codes that are missing or out of range drop out before joining, so no stray comma appears: 5 and
// 18 give "WEAP,DOME", 0 and 18 give "DOME", and 33 and 0 give no line.
void Prerequisites(Pairs& p, int pre1, int pre2) {
  std::vector<std::string> codes;
  for (int n : {pre1, pre2})
    if (!Building(n).empty()) codes.push_back(Building(n));
  if (codes.size() == 1) p.push_back({"Prerequisite", codes[0]});
  if (codes.size() == 2) p.push_back({"Prerequisite", codes[0] + "," + codes[1]});
}

void Weapons(Pairs& p, int primary, int secondary) {
  if (!Weapon(primary).empty()) p.push_back({"Primary", Weapon(primary)});
  if (!Weapon(secondary).empty()) p.push_back({"Secondary", Weapon(secondary)});
}

const std::map<int, std::string> ArmorNames = {{1, "none"}, {2, "wood"}, {3, "light"}, {4, "heavy"}, {5, "concrete"}};
// Here 0 is a real value, while in ArmorNames it is missing. A number without an entry, such as
// owner 3 or armor 6, leaves the key out.
const std::map<int, std::string> OwnerNames = {{0, "soviet"}, {1, "allies"}, {2, "allies,soviet"}};

void Named(Pairs& p, const char* key, const std::map<int, std::string>& names, int v) {
  if (names.count(v)) p.push_back({key, names.at(v)});
}

// Covers the keys that infantry and vehicle sections share, for any record type with these field
// names. The order of the calls is the expected order of the lines.
template <class R>
Pairs UnitPairs(const R& r) {
  Pairs p;
  Num(p, "Ammo", r.Ammo);
  Named(p, "Armor", ArmorNames, r.Armor);
  Flag(p, "Cloakable", r.Cloakable);
  Num(p, "Cost", r.Cost);
  Flag(p, "Explodes", r.Explodes);
  Num(p, "GuardRange", r.GuardRange);
  Flag(p, "Invisible", r.Invisible);
  Named(p, "Owner", OwnerNames, r.Owner);
  Num(p, "Points", r.Points);
  Prerequisites(p, r.Prerequisite1, r.Prerequisite2);
  Weapons(p, r.Primary, r.Secondary);
  // ROT and Reload are written just when positive: -5 and 0 give no line, while other numbers such
  // as Cost appear whatever their value.
  if (r.ROT > 0) Num(p, "ROT", r.ROT);
  if (r.Reload > 0) Num(p, "Reload", r.Reload);
  Flag(p, "Selfhealing", r.Selfhealing);
  Num(p, "Sight", r.Sight);
  Num(p, "Strength", r.Strength);
  Num(p, "TechLevel", r.TechLevel);
  Flag(p, "Sensors", r.Sensors);
  Flag(p, "DoubleOwned", r.DoubleOwned);
  return p;
}

Pairs InfantryPairs(const InfantryRecord& r) {
  Pairs p = UnitPairs(r);
  Flag(p, "C4", r.C4);
  Flag(p, "FraidyCat", r.FraidyCat);
  Flag(p, "Infiltrate", r.Infiltrate);
  Flag(p, "IsCanine", r.IsCanine);
  Num(p, "Speed", r.Speed);
  return p;
}

Pairs VehiclePairs(const VehicleRecord& r) {
  Pairs p = UnitPairs(r);
  Num(p, "Passengers", r.Passengers);
  Num(p, "Speed", r.Speed);
  return p;
}

// Built separately from UnitPairs because a building section has no Cloakable, GuardRange,
// Invisible, Reload or DoubleOwned line.
Pairs BuildingPairs(const BuildingRecord& r) {
  Pairs p;
  Num(p, "Ammo", r.Ammo);
  Named(p, "Armor", ArmorNames, r.Armor);
  Num(p, "Cost", r.Cost);
  Flag(p, "Explodes", r.Explodes);
  Named(p, "Owner", OwnerNames, r.Owner);
  Num(p, "Points", r.Points);
  Prerequisites(p, r.Prerequisite1, r.Prerequisite2);
  Weapons(p, r.Primary, r.Secondary);
  if (r.ROT > 0) Num(p, "ROT", r.ROT);
  Flag(p, "Selfhealing", r.Selfhealing);
  Num(p, "Sight", r.Sight);
  Num(p, "Strength", r.Strength);
  Num(p, "TechLevel", r.TechLevel);
  Flag(p, "Sensors", r.Sensors);
  Flag(p, "BaseNormal", r.BaseNormal);
  Num(p, "Adjacent", r.Adjacent);
  Flag(p, "Bib", r.Bib);
  Flag(p, "Capturable", r.Capturable);
  Flag(p, "Crewed", r.Crewed);
  Num(p, "Power", r.Power);
  Flag(p, "Powered", r.Powered);
  Flag(p, "Repairable", r.Repairable);
  Num(p, "Storage", r.Storage);
  Flag(p, "Unsellable", r.Unsellable);
  Flag(p, "WaterBound", r.WaterBound);
  return p;
}

// Reads the tables as they are now, so nothing may change them between the save and this call.
void CheckAgainstTables(const std::string& text) {
  IniFile ini = ReadIni(text);
  EXPECT_EQ(ini.title, " RULES.INI");

  std::vector<std::pair<std::string, Pairs>> generated;
  for (int i = 1; i <= InfantryCount; ++i) {
    // The infantry and vehicle names are stored with brackets, which are cut off here to match
    // what ReadIni returns. BuildingCodes holds the bare codes.
    std::string header = InfantrySections[i];
    generated.push_back({header.substr(1, header.size() - 2), InfantryPairs(InfantryTable[i])});
  }
  for (int i = 1; i <= VehicleCount; ++i) {
    std::string header = VehicleSections[i];
    generated.push_back({header.substr(1, header.size() - 2), VehiclePairs(VehicleTable[i])});
  }
  for (int i = 1; i <= BuildingCount; ++i) generated.push_back({BuildingCodes[i], BuildingPairs(BuildingTable[i])});

  // 18 head sections, then the 72 generated ones, then the tail from [Colt45] on.
  ASSERT_GT(ini.sections.size(), 18u + 72u);
  // Index 17 is the last head section and 90 the first of the tail. Fixing both ends means a
  // missing or extra generated section is noticed even before the contents are compared.
  EXPECT_EQ(ini.sections[17].first, "Difficult");
  EXPECT_EQ(ini.sections[18 + 72].first, "Colt45");
  for (size_t k = 0; k < generated.size(); ++k) {
    SCOPED_TRACE(generated[k].first);
    EXPECT_EQ(ini.sections[18 + k].first, generated[k].first);
    // Compares keys, values, order and number of lines at once.
    EXPECT_EQ(ini.sections[18 + k].second, generated[k].second);
  }

  // insert reports false for a name already present, so this requires section names to be unique
  // in the whole file, template parts included.
  std::set<std::string> names;
  for (const auto& section : ini.sections) EXPECT_TRUE(names.insert(section.first).second) << section.first;
  // Every weapon a generated section names has its own section in the tail.
  for (const auto& section : generated)
    for (const auto& [key, value] : section.second)
      if ((key == "Primary" || key == "Secondary") && value != "none") {
        EXPECT_TRUE(names.count(value)) << value;
      }
}

TEST_F(RulesWriterTest, IndependentReaderAgreesWithTheDefaultTables) { CheckAgainstTables(Save()); }

TEST_F(RulesWriterTest, IndependentReaderAgreesWithScrambledTables) {
  // Whatever a damaged settings block holds, every byte pattern gives a well-formed file.
  uint32_t seed = 12345;
  // The seed is fixed, so a failure can be repeated. The arithmetic wraps at 32 bits, and the byte
  // is taken from bits 16 to 23 because the low bits of such a generator repeat after few steps.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    for (uint8_t& b : InfantryBlock()) b = next();
    for (uint8_t& b : VehicleBlock()) b = next();
    for (uint8_t& b : BuildingBlock()) b = next();
    // Keep some fields small so that the in-range forms occur often too.
    for (int i = 1; i <= InfantryCount; ++i) {
      // Each range includes values just outside the valid ones: armor 0 to 6 where 1 to 5 have
      // names, prerequisite 0 to 33 around 1 to 32, weapon 0 to 37 around 1 to 36, and owner 0 to
      // 3 where 3 has no name.
      InfantryTable[i].Armor = next() % 7;
      InfantryTable[i].Prerequisite1 = next() % 34;
      InfantryTable[i].Primary = next() % 38;
      InfantryTable[i].Owner = next() % 4;
    }
    for (int i = 1; i <= BuildingCount; ++i) {
      // For buildings the second fields are narrowed while the first stay random, so a valid
      // second entry often follows an invalid first one. Vehicles keep fully random bytes.
      BuildingTable[i].Prerequisite2 = next() % 34;
      BuildingTable[i].Secondary = next() % 38;
    }
    CheckAgainstTables(Save());
  }
}

}  // namespace
