// The replacement protocol under a fault at every primitive call, over each platform's
// semantics: a Save of two files (the program file and RULES.INI) is killed at call N, or
// call N fails with an injected error, for every N. A failed Save reports and leaves both
// files old; one that goes through leaves both new; a killed one leaves, after the next
// start, both old or both new (new once a new file took its place), and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/files.h"
#include "base/files_common.h"
#include "base/runtime_error.h"
#include "support/fault_files.h"
#include "support/files.h"
#include "support/forwarding_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#endif

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// Windows' semantics over the POSIX primitives: old files step aside by a rename, the new
// file's handle closes before its move, and the journal, created and held under a lock, is
// the commit's lock and goes when dropped.
class WindowsLikeFiles final : public ForwardingFiles {
 public:
  explicit WindowsLikeFiles(FileSystem& inner) : ForwardingFiles(inner) {}
  FsSemantics Semantics() const override {
    FsSemantics how;
    how.asideVacates = how.closeBeforeMove = how.journalIsLock = true;
    return how;
  }
  FsError SyncFolder(const std::string&) override { return 0; }  // write-through moves
  AsideResult SetAside(const std::string& target, const std::string& backup, FsError& error,
                       const char* place) override {
    error = Inner().Move(target, backup, false, place);
    return error ? AsideResult::Failed : AsideResult::Done;
  }
  // A journal held by a commit under way cannot be opened.
  FsError ReadWhole(const std::string& path, std::string& content, const char* place) override {
    for (const auto& held : journals_)
      if (held.second == path) return EWOULDBLOCK;
    return ForwardingFiles::ReadWhole(path, content, place);
  }
  std::vector<FsHandle> LockFolders(const std::string*, size_t) override { return {}; }
  void Unlock(std::vector<FsHandle>&) override {}
  JournalTry TakeJournal(const std::string& path, FsHandle& handle, std::string& left, FsError& error,
                         const char* place) override {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
      // One that cannot be read is held by a commit under way, or just being removed.
      if ((error = Inner().ReadWhole(path, left, place)) != 0) return JournalTry::Held;
      if ((fd = open(path.c_str(), O_RDWR | O_CLOEXEC)) < 0) return JournalTry::Held;
      handle = fd;
      journals_[fd] = path;
      return JournalTry::Left;
    }
    if (fd < 0) {
      error = static_cast<FsError>(errno);
      return JournalTry::Failed;
    }
    handle = fd;
    journals_[fd] = path;
    return JournalTry::Taken;
  }
  FsError RewriteJournal(FsHandle handle, const std::string& content) override {
    const int fd = static_cast<int>(handle);
    if (pwrite(fd, content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()) ||
        ftruncate(fd, static_cast<off_t>(content.size())) != 0 || fsync(fd) != 0)
      return static_cast<FsError>(errno ? errno : ENOSPC);
    return 0;
  }
  void DropJournal(FsHandle& handle) override {
    const auto held = journals_.find(handle);
    if (held != journals_.end()) {
      unlink(held->second.c_str());
      journals_.erase(held);
    }
    Inner().Close(handle);
  }
  // A killed run's journal stays, no longer held.
  void Forget() { journals_.clear(); }

 private:
  std::map<FsHandle, std::string> journals_;
};
#endif

// One platform's semantics, and the errors injected there.
struct Platform {
  const char* name;
  std::function<FileSystem&()> files;
  std::vector<FsError> errors;
  std::function<void()> afterKill;
};

std::vector<Platform> Platforms() {
#ifdef _WIN32
  return {{"Windows", [] () -> FileSystem& { return PlatformFiles(); },
           {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_WRITE_FAULT}, [] {}}};
#else
  static WindowsLikeFiles windowsLike(PlatformFiles());
  return {{"Posix", [] () -> FileSystem& { return PlatformFiles(); }, {EIO, ENOSPC, EACCES}, [] {}},
          {"WindowsLike", [] () -> FileSystem& { return windowsLike; }, {EIO, ENOSPC, EACCES},
           [] { windowsLike.Forget(); }}};
#endif
}

const std::string OldProgram = "MZ old program", NewProgram = "MZ new program, longer";
const std::string OldRules = "[General]\r\nold=1\r\n", NewRules = "[General]\r\nnew=2\r\n";
constexpr const char* Stale = "RULES.INI.varnok-AbCd1234.tmp";  // a killed earlier run's

std::string Read(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

void Put(const fs::path& path, const std::string& text) {
  WriteFileBytes(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Folder {
 public:
  // In a folder of its own: the tests of one suite, and of two suites, may run at once.
  explicit Folder(const std::string& name) : dir_(fs::path(root_.path()) / name) {
    fs::create_directories(dir_);
    Put(dir_ / "varnok.exe", OldProgram);
    Put(dir_ / "RULES.INI", OldRules);
    Put(dir_ / Stale, "left behind");
  }
  std::string Program() const { return (dir_ / "varnok.exe").string(); }
  std::string Rules() const { return (dir_ / "RULES.INI").string(); }
  const fs::path& Path() const { return dir_; }
  // "old", "new", or what else the pair is.
  std::string Pair() const {
    const std::string program = Read(dir_ / "varnok.exe"), rules = Read(dir_ / "RULES.INI");
    if (program == OldProgram && rules == OldRules) return "old";
    if (program == NewProgram && rules == NewRules) return "new";
    return "program \"" + program + "\", rules \"" + rules + "\"";
  }

 private:
  TempDir root_;
  fs::path dir_;
};

// The Save's calls of the protocol, as the editor makes them.
void Save(FileSystem& files, const Folder& folder) {
  Replacement program, rules;
  BeginReplacement(files, program, folder.Program(), TargetKind::ProgramFile, true, "SaveSettings");
  BeginReplacement(files, rules, folder.Rules(), TargetKind::Document, true, "SaveRules");
  WriteReplacement(files, program, NewProgram.data(), NewProgram.size());
  WriteReplacement(files, rules, NewRules.data(), NewRules.size());
  SetReplacementAttributes(files, rules, AttrArchive);
  FinishReplacement(files, program);
  FinishReplacement(files, rules);
  Replacement* list[] = {&program, &rules};
  CommitReplacements(files, list, 2);
}

// As the editor starts: also the temporary files of kept copies go.
void Start(FileSystem& files, const Folder& folder) {
  const std::string targets[] = {folder.Program(), folder.Rules()};
  const std::string stems[] = {KeptCopyStem(folder.Rules())};
  FinishInterruptedCommits(files, targets, 2, stems, 1);
}

// The number of the first call that moves a new file into its target's place.
int FirstMoveIn(const std::vector<std::string>& log) {
  for (const std::string& line : log)
    if (line.find(" Move ") != std::string::npos && line.find(TempMarker) != std::string::npos &&
        line.find(AsideMarker) == std::string::npos && line.rfind(TempSuffix) + 4 != line.size())
      return std::stoi(line);
  return 0;
}

class CommitFaults : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    platform_ = Platforms()[GetParam()];
    FaultFiles dry(platform_.files());
    Folder folder(std::string(platform_.name) + "-dry");
    Save(dry, folder);
    ASSERT_EQ(folder.Pair(), "new");
    ASSERT_EQ(Entries(folder.Path()), (std::vector<std::string>{"RULES.INI", "varnok.exe"}));
    calls_ = dry.Calls();
    firstMove_ = FirstMoveIn(dry.Log());
    ASSERT_GT(firstMove_, 0);
  }
  Platform platform_;
  int calls_ = 0;
  int firstMove_ = 0;
};

TEST_P(CommitFaults, EveryCallKilledLeavesAnAgreeingPairAfterTheNextStart) {
  for (int call = 1; call <= calls_; ++call) {
    SCOPED_TRACE("killed at call " + std::to_string(call));
    Folder folder(std::string(platform_.name) + "-kill");
    FaultFiles files(platform_.files());
    files.Arm(call, FaultFiles::Fault::Kill);
    bool killed = false;
    try {
      Save(files, folder);
    } catch (const FaultFiles::Killed&) {
      killed = true;
    }
    ASSERT_TRUE(killed);
    files.Bury();
    platform_.afterKill();
    while (TakePendingReplacement()) {
    }
    FaultFiles next(platform_.files());
    Start(next, folder);
    const bool replaced = call > firstMove_;
    const std::string pair = folder.Pair();
    if (replaced) EXPECT_EQ(pair, "new") << files.Log()[static_cast<size_t>(call) - 1];
    else EXPECT_TRUE(pair == "old" || pair == "new") << pair;
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"RULES.INI", "varnok.exe"}));
  }
}

TEST_P(CommitFaults, EveryCallFailedReportsAndLeavesTheOldPairOrGoesThroughWithTheNew) {
  const RecoverableFailures recoverable;
  for (int call = 1; call <= calls_; ++call) {
    for (const FsError error : platform_.errors) {
      SCOPED_TRACE("call " + std::to_string(call) + " failed with " + platform_.files().Words(error));
      Folder folder(std::string(platform_.name) + "-fail");
      FaultFiles files(platform_.files());
      files.Arm(call, FaultFiles::Fault::Fail, error);
      int code = 0;
      try {
        Save(files, folder);
      } catch (const ReportedFailure& failure) {
        code = failure.code;
      }
      EXPECT_EQ(folder.Pair(), code ? "old" : "new") << files.Log()[static_cast<size_t>(call) - 1];
      if (code) {
        EXPECT_TRUE(code == files.DosCode(error, true) || code == files.DosCode(error, false)) << code;
        // Nothing of this Save is left; the earlier run's file only where the sweep failed.
        std::vector<std::string> left = Entries(folder.Path());
        left.erase(std::remove(left.begin(), left.end(), Stale), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"RULES.INI", "varnok.exe"}));
      }
      const std::string before = folder.Pair();
      FaultFiles next(platform_.files());
      Start(next, folder);
      EXPECT_EQ(folder.Pair(), before);
      EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"RULES.INI", "varnok.exe"}));
    }
  }
}

// The Save of a hand-made RULES.INI: the program file, RULES.INI and the kept copy of the
// old RULES.INI, in one commit.
void SaveKeeping(FileSystem& files, const Folder& folder) {
  Replacement program, rules, copy;
  BeginReplacement(files, program, folder.Program(), TargetKind::ProgramFile, true, "SaveSettings");
  BeginReplacement(files, rules, folder.Rules(), TargetKind::Document, true, "WriteRules");
  BeginReplacement(files, copy, folder.Rules() + ".bak-1", TargetKind::Document, true, "WriteRules");
  WriteReplacement(files, program, NewProgram.data(), NewProgram.size());
  WriteReplacement(files, rules, NewRules.data(), NewRules.size());
  WriteReplacement(files, copy, OldRules.data(), OldRules.size());
  for (Replacement* r : {&program, &rules, &copy}) FinishReplacement(files, *r);
  Replacement* list[] = {&program, &rules, &copy};
  CommitReplacements(files, list, 3);
}

// "old" or "new" when the folder holds one Save's files and the user's old RULES.INI where
// a user sees it (RULES.INI itself, or its kept copy), and nothing else; what is wrong
// otherwise.
// strict: nothing else may lie there (after a clean start); otherwise leftovers that a later
// start removes may.
std::string EndState(const Folder& folder, bool strict = true) {
  const std::string pair = folder.Pair();
  const fs::path copy = folder.Path() / "RULES.INI.bak-1";
  std::vector<std::string> want = {"RULES.INI", "varnok.exe"};
  if (pair == "new") {
    if (!fs::exists(copy) || Read(copy) != OldRules) return "the old RULES.INI is in no file a user sees";
    want.insert(want.begin() + 1, "RULES.INI.bak-1");
  } else if (pair != "old") {
    return pair;
  }
  const std::vector<std::string> left = Entries(folder.Path());
  if (strict && left != want) {
    std::string names;
    for (const std::string& n : left) names += n + " ";
    return "left: " + names;
  }
  return pair;
}

// A Save killed at each of its calls; its next start with each of the start's own calls
// failed, with each error; then a clean start. A failed start reports and removes nothing
// (the killed Save's files all stay); every start that goes through, and the clean start
// after any, leaves one Save's files and the user's old RULES.INI where a user sees it.
TEST_P(CommitFaults, EveryCallOfTheFinishingStartFailedEndsConsistentAfterAFurtherStart) {
  FaultFiles dry(platform_.files());
  {
    Folder folder(std::string(platform_.name) + "-dry3");
    SaveKeeping(dry, folder);
    ASSERT_EQ(EndState(folder), "new");
  }
  const int saveCalls = dry.Calls();
  int tried = 0, consistent = 0, reported = 0;
  const RecoverableFailures recoverable;
  for (int kill = 1; kill <= saveCalls; ++kill) {
    // How many calls the start after this kill makes.
    int startCalls = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const int limit = pass == 0 ? 1 : startCalls;
      for (int call = 1; call <= limit; ++call) {
        for (const FsError error : platform_.errors) {
          SCOPED_TRACE("killed at " + std::to_string(kill) + ", start's call " + std::to_string(call) +
                       " failed with " + platform_.files().Words(error));
          Folder folder(std::string(platform_.name) + "-finish");
          FaultFiles files(platform_.files());
          files.Arm(kill, FaultFiles::Fault::Kill);
          try {
            SaveKeeping(files, folder);
          } catch (const FaultFiles::Killed&) {
          }
          files.Bury();
          platform_.afterKill();
          while (TakePendingReplacement()) {
          }
          const std::vector<std::string> killedLeft = Entries(folder.Path());
          FaultFiles start(platform_.files());
          if (pass == 1) start.Arm(call, FaultFiles::Fault::Fail, error);
          int code = 0;
          try {
            Start(start, folder);
          } catch (const ReportedFailure& failure) {
            code = failure.code;
          }
          if (pass == 0) {
            ASSERT_EQ(code, 0);
            startCalls = start.Calls();
            break;
          }
          ++tried;
          if (code != 0) {
            ++reported;
            // The journal stays for the next start, and no file a user sees lost the old bytes.
            const std::vector<std::string> left = Entries(folder.Path());
            for (const std::string& n : killedLeft) {
              if (n.find(JournalMarker) != std::string::npos) {
                EXPECT_NE(std::find(left.begin(), left.end(), n), left.end()) << n << " removed by a failed start";
              }
            }
          } else {
            const std::string state = EndState(folder, false);
            EXPECT_TRUE(state == "old" || state == "new") << state << "\n" << start.Log()[static_cast<size_t>(call) - 1];
          }
          FaultFiles clean(platform_.files());
          Start(clean, folder);
          const std::string state = EndState(folder);
          EXPECT_TRUE(state == "old" || state == "new") << state;
          if (state == "old" || state == "new") ++consistent;
          if (HasFailure()) return;
        }
      }
    }
  }
  std::printf("%s: %d faulted finishes tried, %d ended consistent, %d reported by the start\n", platform_.name, tried,
              consistent, reported);
  EXPECT_GT(reported, 0);
  EXPECT_EQ(consistent, tried);
}

// Copy A's Save is killed before its first rename; copy B (another program file in the
// folder) then saves RULES.INI; A's next start finishes A's commit, and B's RULES.INI stays
// where a user sees it: kept as a copy, and the start says so.
TEST_P(CommitFaults, AStartNeverRollsForwardOverAnotherCopysNewerFile) {
  Folder folder(std::string(platform_.name) + "-two");
  FaultFiles files(platform_.files());
  files.Arm(firstMove_, FaultFiles::Fault::Kill);
  EXPECT_THROW(Save(files, folder), FaultFiles::Killed);
  files.Bury();
  platform_.afterKill();
  while (TakePendingReplacement()) {
  }
  const std::string otherRules = "[General]\r\nother=3\r\n";
  {
    Replacement b;
    BeginReplacement(platform_.files(), b, folder.Rules(), TargetKind::Document, true, "WriteRules");
    WriteReplacement(platform_.files(), b, otherRules.data(), otherRules.size());
    FinishReplacement(platform_.files(), b);
    Replacement* list[] = {&b};
    CommitReplacements(platform_.files(), list, 1);
  }
  ASSERT_EQ(Read(folder.Rules()), otherRules);
  FaultFiles start(platform_.files());
  Start(start, folder);
  EXPECT_EQ(folder.Pair(), "new");
  std::vector<std::string> copies;
  for (const std::string& n : Entries(folder.Path()))
    if (n.rfind("RULES.INI.bak-", 0) == 0) copies.push_back(n);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Read(folder.Path() / copies[0]), otherRules);
  EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"RULES.INI", copies[0], "varnok.exe"}));
}

INSTANTIATE_TEST_SUITE_P(EachPlatform, CommitFaults, testing::Range<size_t>(0, Platforms().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return Platforms()[info.param].name; });

}  // namespace
