// A failed Save as the user meets it in the editor: reported once per press, both files
// left as they were, the session's tables kept, the editor going on, and Quit giving the
// code of the last failed Save unless a later one succeeded. Beside it: a Save touches
// only the files it replaces (a second name of RULES.INI keeps its content and mode).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "rules/tables.h"
#include "store/settings.h"
#include "support/child.h"
#include "support/edit_script.h"
#include "support/editor_run.h"
#include "support/files.h"
#include "support/scripted_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;




constexpr Spot Away{150, 100};

// The program file in one directory and RULES.INI in the working directory, another one.
class SaveSetup {
 public:
  SaveSetup() {
    fs::create_directory(programDir());
    fs::create_directory(workDir());
    RestoreDefaults();
    InfantryTable[1].Cost = 1234;  // a saved block that differs from the defaults
    saved_ = WorkingTablesBlock();
    MakeProgramFile(program(), saved_);
  }
  std::string programDir() const { return root_.file("program"); }
  std::string workDir() const { return root_.file("work"); }
  std::string program() const { return programDir() + "/varnok"; }
  std::string rules() const { return workDir() + "/RULES.INI"; }
  const Bytes& saved() const { return saved_; }

  // Runs the script in a child in the working directory: its exit code and output, and the
  // tables it ended with.
  ChildResult Run(ScriptedPlatform& platform, Bytes* tables = nullptr) {
    const std::string tablesFile = root_.file("tables");
    const std::string dir = workDir();
    const std::string program = this->program();
    ChildResult r = RunInChild([&platform, dir, tablesFile, program] {
      fs::current_path(dir);
      const int code = RunScripted(platform, program);
      WriteFileBytes(tablesFile, WorkingTablesBlock());
      _exit(code);
    });
    if (tables && fs::exists(tablesFile)) *tables = ReadFileBytes(tablesFile);
    return r;
  }

 private:
  TempDir root_;
  Bytes saved_;
};

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A directory in RULES.INI's place stops every Save before anything is written; the
// editor goes on. Two presses, the first held for many frames: two reports, code 5 at Quit,
// and the edit of the session (Defaults) still in the tables.
TEST(FailedSave, IsReportedOncePerPressAndTheEditorGoesOnWithItsTables) {
  SaveSetup setup;
  fs::create_directory(setup.rules());
  const Bytes programBefore = ReadFileBytes(setup.program());
  ScriptedPlatform platform;
  platform.Add(Keystroke()).Add(At(DefaultsSpot.first, DefaultsSpot.second, true)).Add(At(Away.first, Away.second));
  platform.Add(At(SaveSpot.first, SaveSpot.second, true), 12).Add(At(Away.first, Away.second), 2);
  platform.Add(At(SaveSpot.first, SaveSpot.second, true), 3).Add(At(Away.first, Away.second), 2);
  platform.Add(Scan(ScanEscape));
  Bytes tables;
  ChildResult r = setup.Run(platform, &tables);
  EXPECT_EQ(r.status, 5) << r.out << r.err;
  EXPECT_EQ(r.out, Report(5, "WriteRules") + Report(5, "WriteRules"));
  EXPECT_EQ(Count(r.err, "varnok: cannot replace RULES.INI: it is a directory\n"), 2u) << r.err;
  RestoreDefaults();
  EXPECT_EQ(tables, WorkingTablesBlock()) << "the session's edit was lost";
  EXPECT_EQ(ReadFileBytes(setup.program()), programBefore);
  EXPECT_TRUE(fs::is_directory(setup.rules()));
  EXPECT_EQ(Entries(setup.programDir()), std::vector<std::string>{"varnok"});
  EXPECT_EQ(Entries(setup.workDir()), std::vector<std::string>{"RULES.INI"});
}

// The user frees the cause and saves again: the pair is written and Quit gives 0. A Save
// that fails after one succeeded gives its code again.
TEST(FailedSave, ALaterSaveThatSucceedsClearsTheCodeAndOneThatFailsSetsIt) {
  struct Case {
    const char* name;
    bool failFirst, failLast;
    int code;
  } cases[] = {{"FailedThenSaved", true, false, 0}, {"SavedThenFailed", false, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveSetup setup;
    // The program file's directory refuses new files while a Save is to fail (from the
    // title on: a start would refuse it too).
    auto block = [&](bool on) { fs::permissions(setup.programDir(), on ? fs::perms(0555) : fs::perms(0755)); };
    ScriptedPlatform platform;
    int frames = 0;
    platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
      if (++frames == 1) block(c.failFirst);
      if (frames == 8) block(c.failLast);
    };
    platform.Add(Keystroke()).Add(At(DefaultsSpot.first, DefaultsSpot.second, true)).Add(At(Away.first, Away.second));
    platform.Add(At(SaveSpot.first, SaveSpot.second, true), 2).Add(At(Away.first, Away.second), 6);
    platform.Add(At(SaveSpot.first, SaveSpot.second, true), 2).Add(At(Away.first, Away.second), 2);
    platform.Add(Scan(ScanEscape));
    Bytes tables;
    ChildResult r = setup.Run(platform, &tables);
    block(false);
    EXPECT_EQ(r.status, c.code) << r.out << r.err;
    EXPECT_EQ(Count(r.out, "Runtime error 005 at SaveSettings.\r\n"), 1u) << r.out;
    RestoreDefaults();
    const Bytes defaults = WorkingTablesBlock();
    EXPECT_EQ(tables, defaults);
    // Whatever failed, the files are those of the Save that succeeded.
    const Bytes program = ReadFileBytes(setup.program());
    EXPECT_TRUE(std::equal(defaults.begin(), defaults.end(), program.end() - static_cast<long>(defaults.size())));
    EXPECT_TRUE(fs::is_regular_file(setup.rules()));
    EXPECT_EQ(Entries(setup.programDir()), std::vector<std::string>{"varnok"});
    EXPECT_EQ(Entries(setup.workDir()), std::vector<std::string>{"RULES.INI"});
  }
}

// RULES.INI as a second name of another file, left read-only: a Save that fails leaves
// both names as they were (no mark cleared in place), and one that succeeds replaces only
// the name RULES.INI; the other name keeps its content and mode.
TEST(FailedSave, AHardLinkedRulesFileKeepsItsOtherNameAndItsMarks) {
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failed Save" : "Save");
    SaveSetup setup;
    const std::string other = setup.workDir() + "/game.ini";
    WriteFileBytes(other, Bytes{'[', 'X', ']', '\r', '\n'});
    ASSERT_EQ(chmod(other.c_str(), 0440), 0);
    ASSERT_EQ(link(other.c_str(), setup.rules().c_str()), 0);
    ScriptedPlatform platform;
    platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
      if (fail) fs::permissions(setup.programDir(), fs::perms(0555));
    };
    platform.Add(Keystroke()).Add(At(SaveSpot.first, SaveSpot.second, true)).Add(At(Away.first, Away.second));
    platform.Add(Scan(ScanEscape));
    ChildResult r = setup.Run(platform);
    fs::permissions(setup.programDir(), fs::perms(0755));
    EXPECT_EQ(r.status, fail ? 5 : 0) << r.out << r.err;
    struct stat otherStat, rulesStat;
    ASSERT_EQ(stat(other.c_str(), &otherStat), 0);
    ASSERT_EQ(stat(setup.rules().c_str(), &rulesStat), 0);
    EXPECT_EQ(otherStat.st_mode & 07777, 0440u);
    EXPECT_EQ(ReadFileBytes(other), (Bytes{'[', 'X', ']', '\r', '\n'}));
    if (fail) {
      EXPECT_EQ(rulesStat.st_ino, otherStat.st_ino) << "a failed Save replaced RULES.INI";
      EXPECT_EQ(otherStat.st_nlink, 2u);
    } else {
      EXPECT_NE(rulesStat.st_ino, otherStat.st_ino);
      EXPECT_EQ(otherStat.st_nlink, 1u);
      EXPECT_EQ(rulesStat.st_mode & 0222, 0u) << "the new RULES.INI is read-only";
      EXPECT_GT(fs::file_size(setup.rules()), 10000u);
    }
    // A successful Save keeps the foreign file's bytes beside it; a failed one leaves nothing.
    std::vector<std::string> entries = Entries(setup.workDir());
    if (!fail) {
      ASSERT_EQ(entries.size(), 3u);
      ASSERT_EQ(entries[1].rfind("RULES.INI.bak-", 0), 0u) << entries[1];
      EXPECT_EQ(ReadFileBytes(setup.workDir() + "/" + entries[1]), (Bytes{'[', 'X', ']', '\r', '\n'}));
      entries.erase(entries.begin() + 1);
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"RULES.INI", "game.ini"}));
  }
}

}  // namespace
