// A Save killed between its renames leaves its journal beside the program file; the next
// start finishes the commit (or, once it was being undone, undoes it) and leaves nothing of
// it behind. The states a kill can leave are built here file by file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/files.h"
#include "base/files_common.h"
#include "base/runtime_error.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Text(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

// What a journal records of the file at path ("" for none).
std::string MarkOf(const std::string& path) {
  FsStat st;
  return PlatformFiles().Stat(path, st, "test") == 0 ? FileMark(st) : std::string();
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct KilledState {
  const char* name;
  bool forward;           // the journal's direction
  bool programReplaced;   // the first rename was done
  bool backupMade;        // the old program file has its second name
  const char* program;    // what the next start must find
  const char* rules;
};

TEST(CommitJournal, TheNextStartFinishesOrUndoesAKilledCommitAndLeavesNothing) {
  const KilledState states[] = {
      {"BeforeTheRenames", true, false, false, "new program", "new rules"},
      {"BackupMade", true, false, true, "new program", "new rules"},
      {"BetweenTheRenames", true, true, true, "new program", "new rules"},
      {"UndoBegun", false, true, true, "old program", "old rules"},
      {"UndoneHalf", false, false, true, "old program", "old rules"},
  };
  for (const KilledState& k : states) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    const std::string program = dir.file("varnok"), rules = dir.file("RULES.INI");
    const std::string programTemp = program + TempMarker + "AAAAAAAA" + TempSuffix;
    const std::string rulesTemp = rules + TempMarker + "BBBBBBBB" + TempSuffix;
    const std::string backup = program + AsideMarker + "CCCCCCCC" + TempSuffix;
    WriteFileBytes(rules, Text("old rules"));
    WriteFileBytes(rulesTemp, Text("new rules"));
    if (k.backupMade) WriteFileBytes(backup, Text("old program"));
    if (k.programReplaced) {
      WriteFileBytes(program, Text("new program"));
    } else {
      if (!k.backupMade || k.forward) WriteFileBytes(program, Text("old program"));
      if (k.forward) WriteFileBytes(programTemp, Text("new program"));
    }
    // An undo half done has put the old program file back already.
    if (!k.forward && !k.programReplaced) WriteFileBytes(program, Text("old program"));
    // The old file as the commit saw it, and the new one.
    const bool oldInPlace = ReadFileBytes(program) == Text("old program");
    const std::string seen = MarkOf(oldInPlace ? program : backup);
    const std::string made = fs::exists(programTemp) ? MarkOf(programTemp) : MarkOf(program);
    const std::vector<JournalEntry> entries = {{program, programTemp, k.backupMade ? backup : "", seen, made},
                                               {rules, rulesTemp, "", MarkOf(rules), MarkOf(rulesTemp)}};
    WriteFileBytes(JournalPath(program), [&] {
      const std::string bytes = EncodeJournal(entries, k.forward);
      return Bytes(bytes.begin(), bytes.end());
    }());
    const std::string targets[] = {program, rules};
    FinishInterruptedCommits(targets, 2);
    EXPECT_EQ(ReadFileBytes(program), Text(k.program));
    EXPECT_EQ(ReadFileBytes(rules), Text(k.rules));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"RULES.INI", "varnok"}));
  }
}

// A journal cut short by the kill names a commit that never began: nothing is renamed,
// and the start removes the journal and the temporary files.
TEST(CommitJournal, AJournalCutShortIsDroppedWithTheTemporaryFiles) {
  TempDir dir;
  const std::string program = dir.file("varnok"), rules = dir.file("RULES.INI");
  const std::string programTemp = program + TempMarker + "AAAAAAAA" + TempSuffix;
  WriteFileBytes(program, Text("old program"));
  WriteFileBytes(rules, Text("old rules"));
  WriteFileBytes(programTemp, Text("new program"));
  const std::string bytes = EncodeJournal(
      {{program, programTemp, "", MarkOf(program), MarkOf(programTemp)}, {rules, rules + ".x", "", MarkOf(rules), ""}},
      true);
  WriteFileBytes(JournalPath(program), Bytes(bytes.begin(), bytes.end() - 3));
  const std::string targets[] = {program, rules};
  FinishInterruptedCommits(targets, 2);
  EXPECT_EQ(ReadFileBytes(program), Text("old program"));
  EXPECT_EQ(ReadFileBytes(rules), Text("old rules"));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"RULES.INI", "varnok"}));
}

// Copy B of the program, in the same folder as copy A, was killed between its renames: its
// program file is new, RULES.INI old, and its journal names the new RULES.INI. A's start
// finishes B's commit (every journal in its folder), and removes only what no commit needs.
TEST(CommitJournal, AStartFinishesAnotherProgramFilesJournalInItsFolder) {
  TempDir dir;
  const std::string a = dir.file("varnok"), b = dir.file("varnok2"), rules = dir.file("RULES.INI");
  const std::string rulesTemp = rules + TempMarker + "BBBBBBBB" + TempSuffix;
  const std::string backup = b + AsideMarker + "CCCCCCCC" + TempSuffix;
  const std::string rulesBackup = rules + AsideMarker + "DDDDDDDD" + TempSuffix;
  const std::string stray = rules + TempMarker + "EEEEEEEE" + TempSuffix;  // a killed run's, named by no journal
  WriteFileBytes(a, Text("program a"));
  WriteFileBytes(b, Text("new program b"));
  WriteFileBytes(backup, Text("old program b"));
  WriteFileBytes(rules, Text("old rules"));
  WriteFileBytes(rulesBackup, Text("old rules"));
  WriteFileBytes(rulesTemp, Text("new rules b"));
  WriteFileBytes(stray, Text("stray"));
  const std::string bytes = EncodeJournal({{b, b + TempMarker + "AAAAAAAA" + TempSuffix, backup, MarkOf(backup), MarkOf(b)},
                                           {rules, rulesTemp, rulesBackup, MarkOf(rules), MarkOf(rulesTemp)}},
                                          true);
  WriteFileBytes(JournalPath(b), Bytes(bytes.begin(), bytes.end()));

  const std::string targetsA[] = {a, rules};
  const std::string stems[] = {rules + ".bak-"};
  FinishInterruptedCommits(targetsA, 2, stems, 1);
  EXPECT_EQ(ReadFileBytes(a), Text("program a"));
  EXPECT_EQ(ReadFileBytes(b), Text("new program b"));
  EXPECT_EQ(ReadFileBytes(rules), Text("new rules b"));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"RULES.INI", "varnok", "varnok2"}));
}

// A Save killed while it staged the copy of a foreign RULES.INI leaves that copy's temporary
// file; the next start removes it, and only what has that naming.
TEST(CommitJournal, TheStartRemovesTheTemporaryFilesOfKeptCopies) {
  TempDir dir;
  const std::string program = dir.file("varnok"), rules = dir.file("RULES.INI");
  WriteFileBytes(program, Text("program"));
  WriteFileBytes(rules, Text("rules"));
  struct Name {
    const char* name;
    bool removed;
  };
  const Name names[] = {
      {"RULES.INI.bak-20261225-143000.varnok-AbCd1234.tmp", true},
      {"RULES.INI.bak-20261225-143000-2.varnok-XyZ09876.tmp", true},
      {"RULES.INI.bak-20261225-143000", false},                     // a kept copy
      {"RULES.INI.bak-20261225-143000.varnok-old-AbCd1234.tmp", false},
      {"RULES.INI.bak-20261225-143000.varnok-AbCd123.tmp", false},  // seven letters
      {"RULES.INI.bak-notes.txt", false},
      {"OTHER.INI.bak-1.varnok-AbCd1234.tmp", false},
  };
  for (const Name& n : names) WriteFileBytes(dir.file(n.name), Text("x"));
  const std::string targets[] = {program, rules};
  const std::string stems[] = {rules + ".bak-"};
  FinishInterruptedCommits(targets, 2, stems, 1);
  for (const Name& n : names) EXPECT_EQ(fs::exists(dir.file(n.name)), !n.removed) << n.name;
}

// A replacement that goes out of scope uncommitted (a Save left by an exception) is no
// longer under way: the report's clean-up never walks to it.
TEST(CommitJournal, AReplacementOutOfScopeIsNoLongerUnderWay) {
  TempDir dir;
  const std::string rules = dir.file("RULES.INI");
  WriteFileBytes(rules, Text("old rules"));
  std::string temp;
  intptr_t handle = -1;
  {
    Replacement r;
    BeginReplacement(r, rules, TargetKind::Document, false, "WriteRules");
    temp = r.temp;
    handle = r.handle;
  }
  EXPECT_EQ(TakePendingReplacement(), nullptr);
  DiscardReplacements();
  InputFile::CloseInputHandle(handle);
  EXPECT_TRUE(fs::exists(temp)) << "only the start's sweep removes it";
  fs::remove(temp);
}

// Another program writes a target between the read this run based its new file on and the
// commit: nothing is renamed, the other program's file stays, and the report says so (75).
TEST(CommitJournal, ATargetWrittenSinceItWasReadIsNotReplaced) {
  struct Case {
    const char* name;
    bool before;  // RULES.INI is there when it is read
    bool inPlace; // the other program writes the same file (else it replaces it)
  };
  const Case cases[] = {{"RewrittenInPlace", true, true}, {"Replaced", true, false}, {"Created", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string program = dir.file("varnok"), rules = dir.file("RULES.INI");
    WriteFileBytes(program, Text("old program"));
    if (c.before) WriteFileBytes(rules, Text("old rules"));
    Replacement p, r;
    BeginReplacement(p, program, TargetKind::ProgramFile, false, "SaveSettings");
    BeginReplacement(r, rules, TargetKind::Document, false, "WriteRules");
    WriteReplacement(p, "new program", 11);
    WriteReplacement(r, "new rules", 9);
    FinishReplacement(p);
    FinishReplacement(r);
    if (c.inPlace) {
      WriteFileBytes(rules, Text("their rules, longer"));
    } else {
      WriteFileBytes(rules + ".theirs", Text("their rules"));
      fs::rename(rules + ".theirs", rules);
    }
    const std::string theirs(reinterpret_cast<const char*>(ReadFileBytes(rules).data()), ReadFileBytes(rules).size());
    Replacement* list[] = {&p, &r};
    std::string changed;
    EXPECT_FALSE(TryCommitReplacements(list, 2, changed));
    EXPECT_EQ(changed, rules);
    {
      const RecoverableFailures recoverable;
      int code = 0;
      try {
        CommitReplacements(list, 2);
      } catch (const ReportedFailure& failure) {
        code = failure.code;
      }
      EXPECT_EQ(code, ErrChangedWhileRead);
    }
    EXPECT_EQ(ReadFileBytes(program), Text("old program"));
    EXPECT_EQ(ReadFileBytes(rules), Bytes(theirs.begin(), theirs.end()));
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"RULES.INI", "varnok"}));
  }
}

// One commit over more folders than a fixed table would hold: every folder is locked and
// every file replaced.
TEST(CommitJournal, ACommitOverManyFoldersReplacesEveryFile) {
  TempDir dir;
  constexpr int Folders = 12;
  std::vector<Replacement> staged(Folders);
  std::vector<Replacement*> list;
  for (int i = 0; i < Folders; ++i) {
    std::string name = "d";
    name += std::to_string(i);  // appended: GCC 12 warns of literal + string at -O2
    const std::string sub = dir.file(name);
    fs::create_directory(sub);
    WriteFileBytes(sub + "/F.INI", Text("old"));
    BeginReplacement(staged[static_cast<size_t>(i)], sub + "/F.INI", TargetKind::Document, false, "WriteRules");
    WriteReplacement(staged[static_cast<size_t>(i)], "new", 3);
    FinishReplacement(staged[static_cast<size_t>(i)]);
    list.push_back(&staged[static_cast<size_t>(i)]);
  }
  CommitReplacements(list.data(), list.size());
  for (int i = 0; i < Folders; ++i) {
    std::string name = "d";
    name += std::to_string(i);
    const std::string sub = dir.file(name);
    EXPECT_EQ(ReadFileBytes(sub + "/F.INI"), Text("new"));
    EXPECT_EQ(Entries(sub), std::vector<std::string>{"F.INI"});
  }
}

}  // namespace
