// The whole Save under crash and error injection. A headless driver runs the real Save
// path (one edit, Save, Escape) under strace. For every system call of the Save in turn
// (the memory allocator's aside), a run is killed there, and runs have ENOSPC, EIO, EACCES
// and EROFS injected there. A failed Save must leave both files old (or, failing only after
// both renames, both new), report the right code and place, leave no temporary file, and
// let the editor go on to Escape with that code. After a kill anywhere, the next start must
// find both files old or both new (new once the first rename was reached) and leave no
// temporary file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rules/tables.h"
#include "store/settings.h"
#include "support/files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* Driver = VARNOK_SAVE_DRIVER;
constexpr const char* ProgramName = "varnok";
constexpr const char* RulesName = "RULES.INI";
constexpr int16_t OldPrice = 700, NewPrice = 900;
constexpr const char* TempMarker = ".varnok-";

bool HaveStrace() { return access("/usr/bin/strace", X_OK) == 0; }

// A small MZ program file: a 512-byte image, then the title picture.
std::vector<uint8_t> FixtureProgram() {
  std::vector<uint8_t> bytes(512, 0x90);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[2] = 0;  // 0 bytes in the last page, taken literally
  bytes[3] = 0;
  bytes[4] = 2;  // two pages: image end (2 - 1) * 512 + 0
  bytes[5] = 0;
  std::vector<uint8_t> picture = ReadFileBytes(VARNOK_TITLE_PICTURE);
  bytes.insert(bytes.end(), picture.begin(), picture.end());
  return bytes;
}

struct RunResult {
  int status = -1;  // exit code, or 128 + signal
  std::string out, err;
};

// tag: tells apart the output files of runs in one directory at once.
RunResult Spawn(const std::string& dir, const std::vector<std::string>& args, const std::string& tag = "") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  const std::string outPath = dir + "/../" + fs::path(dir).filename().string() + tag + ".out";
  const std::string errPath = dir + "/../" + fs::path(dir).filename().string() + tag + ".err";
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  RunResult r;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadFileText(outPath);
  r.err = ReadFileText(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return r;
}

// One system call of the Save as the recording run saw it.
struct Call {
  std::string key;   // the call's text without its result, temporary names and directory made neutral
  std::string name;
  int occurrence;    // of this name since the driver started, counted from 1
  std::string line;  // as strace printed it
  const char* place; // whose step it is
  int stage;         // 0 before the renames, 1 the program file's rename, 2 the rules rename, 3 after
  size_t index = 0;  // in the Save
};

// A trace line as a key: the call's name and the path it names, with the working
// directory and the random part of temporary names masked, so that runs compare.
std::string CallKey(std::string line, const std::string& dir) {
  static const std::regex random(R"(\.varnok-(old-)?[A-Za-z0-9]{8}\.tmp)");
  static const std::regex named(R"(^(openat|newfstatat|faccessat2?|rename|unlinkat|unlink|link|linkat|statx)\((AT_FDCWD, |\d+, )?("[^"]*"))");
  static const std::regex name(R"(^\w+)");
  for (size_t at; (at = line.find(dir)) != std::string::npos;) line.replace(at, dir.size(), "DIR");
  line = std::regex_replace(line, random, ".varnok-RANDOM.tmp");
  std::smatch m;
  if (std::regex_search(line, m, named)) return m[1].str() + " " + m[3].str();
  return std::regex_search(line, m, name) ? m[0].str() : line;
}

// The call that the fault hit, as a key.
std::string HitCall(const std::string& trace, bool killed, const std::string& dir) {
  std::istringstream in(trace);
  std::string line, previous;
  while (std::getline(in, line)) {
    if (killed && line.find("+++ killed by SIGKILL +++") != std::string::npos) {
      const size_t unfinished = previous.find(" <unfinished ...>");
      if (unfinished != std::string::npos) previous.erase(unfinished);
      return CallKey(previous, dir);
    }
    if (!killed && line.find("(INJECTED)") != std::string::npos) return CallKey(line, dir);
    previous = line;
  }
  return "";
}

bool Readish(const Call& c) {
  static const char* const reads[] = {"read", "pread64", "newfstatat", "fstat", "statx", "lseek",
                                      "faccessat", "faccessat2", "access", "getdents64"};
  for (const char* r : reads)
    if (c.name == r) return true;
  return c.name == "openat" && c.line.find("O_CREAT") == std::string::npos &&
         c.line.find("O_DIRECTORY") == std::string::npos;
}

// A failure here must stop the Save: the data or its durability depends on it.
bool MustFail(const Call& c, const std::string& program) {
  if (c.name == "write" || c.name == "fsync" || c.name == "rename" || c.name == "pread64") return true;
  if (c.name == "openat")
    return c.line.find("O_CREAT") != std::string::npos ||
           c.line.find("\"" + program + "\", O_RDONLY|O_CLOEXEC)") != std::string::npos;
  return false;
}

// The memory allocator's calls belong to the runtime, not to the Save: their number
// depends on it (a sanitizer maps memory per size class, so even the length of the
// folder's path changes it), so the n-th of them is not the same call from run to run.
// A kill there leaves the files as a kill at the Save's next call does.
bool AllocatorCall(const std::string& name) {
  static const char* const calls[] = {"mmap", "munmap", "mremap", "mprotect", "madvise", "brk"};
  for (const char* c : calls)
    if (name == c) return true;
  return false;
}

// Calls that cannot fail: a kill there still counts.
bool CannotFail(const Call& c) {
  static const char* const calls[] = {"umask", "geteuid", "getegid", "getuid", "getgid", "getpid",
                                      "rt_sigaction", "rt_sigprocmask", "exit_group"};
  for (const char* name : calls)
    if (c.name == name) return true;
  return false;
}

struct Fault {
  const char* name;
  int code;  // for a write-side call; reads map EIO to 100
};
constexpr Fault Faults[] = {{"ENOSPC", 101}, {"EIO", 101}, {"EACCES", 5}, {"EROFS", 5}};

class SaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
    // The leak checker cannot run under ptrace; a report never waits for a click here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    setenv("VARNOK_NO_DIALOG", "1", 1);
    // The old pair: a Save of the defaults.
    base_ = root_.file("base");
    fs::create_directory(base_);
    WriteFileBytes(base_ + "/" + ProgramName, FixtureProgram());
    fs::permissions(base_ + "/" + ProgramName, fs::perms(0755));
    RunResult first = Spawn(base_, {Driver, base_ + "/" + ProgramName});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    oldRules_ = ReadFileBytes(base_ + "/" + RulesName);
    oldProgram_ = ReadFileBytes(base_ + "/" + ProgramName);
    // The new pair: the edit saved without faults.
    const std::string clean = Copy("clean");
    RunResult save = Spawn(clean, {Driver, clean + "/" + ProgramName, std::to_string(NewPrice)});
    ASSERT_EQ(save.status, 0) << save.out << save.err;
    newRules_ = ReadFileBytes(clean + "/" + RulesName);
    newProgram_ = ReadFileBytes(clean + "/" + ProgramName);
    ASSERT_NE(oldRules_, newRules_);
    ASSERT_NE(oldProgram_, newProgram_);
  }

  std::string Copy(const std::string& name) {
    const std::string dir = root_.file(name);
    fs::create_directory(dir);
    for (const char* f : {ProgramName, RulesName}) {
      fs::copy_file(base_ + "/" + f, dir + "/" + f);
      fs::permissions(dir + "/" + f, fs::status(base_ + "/" + f).permissions());
    }
    return dir;
  }

  // The system calls from the first touch of RULES.INI to the removal of the commit's
  // journal.
  std::vector<Call> RecordSave() {
    const std::string dir = Copy("record");
    const std::string trace = root_.file("record.trace");
    RunResult r = Spawn(dir, {"/usr/bin/strace", "-q", "-o", trace, Driver, dir + "/" + ProgramName,
                            std::to_string(NewPrice)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string program = dir + "/" + ProgramName;
    std::ifstream in(trace);
    std::string line;
    std::map<std::string, int> seen;
    std::vector<Call> all;
    static const std::regex call(R"(^([a-z0-9_]+)\()");
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, call) || AllocatorCall(m[1])) continue;
      all.push_back({CallKey(line, dir), m[1], ++seen[m[1]], line, nullptr, 0});
    }
    size_t first = all.size(), last = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (first == all.size() && all[i].line.find("\"RULES.INI") != std::string::npos) first = i;
      if (all[i].line.find(".varnok-commit\"") != std::string::npos) last = i;
    }
    EXPECT_LT(first, last) << "no Save found in the trace";
    std::vector<Call> save(all.begin() + static_cast<long>(first), all.begin() + static_cast<long>(last) + 1);
    // Whose step each call is: the rules file's until the program file is opened, the
    // program file's until the renames, then each rename and directory sync its own.
    const char* place = "WriteRules";
    int renames = 0;
    bool rulesSync = false;
    for (Call& c : save) {
      if (c.name == "openat" && c.line.find("\"" + program + "\", O_RDONLY") != std::string::npos && renames == 0)
        place = "SaveSettings";
      if (c.name == "rename") {
        ++renames;
        place = renames == 1 ? "SaveSettings" : "WriteRules";
      } else if (renames == 2) {
        if (c.name == "openat" && c.line.find("\".\", O_RDONLY") != std::string::npos &&
            c.line.find("O_DIRECTORY") != std::string::npos) rulesSync = true;
        place = rulesSync ? "WriteRules" : "SaveSettings";
      }
      c.place = place;
      c.stage = c.name == "rename" ? renames : renames == 2 ? 3 : 0;
    }
    EXPECT_EQ(renames, 2);
    EXPECT_TRUE(rulesSync);
    for (size_t i = 0; i < save.size(); ++i) {
      save[i].index = i;
      if (journalAt_ == 0 && save[i].name == "openat" && save[i].line.find(".varnok-commit\", O_WRONLY|O_CREAT") != std::string::npos)
        journalAt_ = i;
      if (firstRename_ == 0 && save[i].name == "rename") firstRename_ = i;
    }
    EXPECT_GT(journalAt_, 0u) << "no journal in the trace";
    EXPECT_GT(firstRename_, journalAt_);
    recordProgram_ = program;
    return save;
  }

  TempDir root_;
  std::string base_, recordProgram_;
  size_t journalAt_ = 0, firstRename_ = 0;  // where the commit's journal is made, and the first rename
  std::vector<uint8_t> oldRules_, oldProgram_, newRules_, newProgram_;
};

std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n != ProgramName && n != RulesName) names.push_back(n);
  }
  return names;
}

// What a new start loads from the program file: Light tank's price.
int16_t LoadedPrice(const std::string& program) {
  LoadSettings(program);
  return VehicleTable[2].Cost;
}

TEST_F(SaveFaults, EveryCallOfTheSaveKilledOrFailedLeavesAnAgreeingPair) {
  const std::vector<Call> calls = RecordSave();
  ASSERT_GT(calls.size(), 20u);

  struct Case {
    size_t call;
    int fault;  // -1: killed
    std::string dir;
    RunResult result, started, rerun;
    std::vector<std::string> left, leftAfterStart, leftAfterRerun;
    std::vector<uint8_t> rules, program, rulesAfterStart, programAfterStart;
    std::string hit;
  };
  std::vector<Case> cases;
  for (size_t i = 0; i < calls.size(); ++i)
    for (int f = -1; f < (CannotFail(calls[i]) ? 0 : static_cast<int>(std::size(Faults))); ++f)
      cases.push_back({i, f, "", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, ""});

  std::printf("%zu system calls of the Save, %zu runs\n", calls.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) cases[k].dir = Copy("case" + std::to_string(k));
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t k; (k = next++) < cases.size();) {
      Case& c = cases[k];
      const Call& call = calls[c.call];
      const std::string action = c.fault < 0 ? "signal=KILL" : std::string("error=") + Faults[c.fault].name;
      const std::string trace = c.dir + ".trace";
      c.result = Spawn(c.dir, {"/usr/bin/strace", "-q", "-o", trace, "-e",
                             "inject=" + call.name + ":" + action + ":when=" + std::to_string(call.occurrence),
                             Driver, c.dir + "/" + ProgramName, std::to_string(NewPrice)});
      c.hit = HitCall(ReadFileText(trace), c.fault < 0, c.dir);
      fs::remove(trace);
      c.rules = ReadFileBytes(c.dir + "/" + RulesName);
      c.program = ReadFileBytes(c.dir + "/" + ProgramName);
      c.left = Leftovers(c.dir);
      // The next start: it finishes what a killed Save left and removes its temporary files.
      c.started = Spawn(c.dir, {Driver, c.dir + "/" + ProgramName, "-"});
      c.rulesAfterStart = ReadFileBytes(c.dir + "/" + RulesName);
      c.programAfterStart = ReadFileBytes(c.dir + "/" + ProgramName);
      c.leftAfterStart = Leftovers(c.dir);
      if (c.fault < 0) {
        c.rerun = Spawn(c.dir, {Driver, c.dir + "/" + ProgramName, std::to_string(NewPrice)});
        c.leftAfterRerun = Leftovers(c.dir);
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();

  for (const Case& c : cases) {
    const Call& call = calls[c.call];
    const bool rulesNew = c.rules == newRules_, programNew = c.program == newProgram_;
    const std::string what = (c.fault < 0 ? std::string("kill") : Faults[c.fault].name) + " at " + call.line;
    SCOPED_TRACE(what);
    // The run was hit where the recording says: the same call with the same arguments.
    ASSERT_FALSE(c.hit.empty()) << "the fault did not happen";
    ASSERT_EQ(c.hit, call.key);
    ASSERT_TRUE(rulesNew || c.rules == oldRules_) << "RULES.INI is neither the old nor the new file";
    ASSERT_TRUE(programNew || c.program == oldProgram_) << "the program file is neither old nor new";

    // At the next start: both old or both new, nothing of the editor's left over.
    const bool rulesNewAfterStart = c.rulesAfterStart == newRules_;
    const bool programNewAfterStart = c.programAfterStart == newProgram_;
    EXPECT_EQ(c.started.status, 0) << c.started.out << c.started.err;
    EXPECT_TRUE(rulesNewAfterStart || c.rulesAfterStart == oldRules_);
    EXPECT_EQ(rulesNewAfterStart, programNewAfterStart) << "the next start finds a mixed pair";
    EXPECT_TRUE(c.leftAfterStart.empty()) << "left after the next start: " << c.leftAfterStart.front();

    if (c.fault < 0) {
      EXPECT_EQ(c.result.status, 128 + SIGKILL);
      // Once the journal is being written the commit may stand; from the first rename it does.
      if (call.index >= firstRename_) {
        EXPECT_TRUE(programNewAfterStart) << "a commit under way was not finished";
      }
      if (call.index < journalAt_) {
        EXPECT_FALSE(programNewAfterStart) << "a Save before its commit took effect";
      }
      for (const std::string& n : c.left)
        EXPECT_NE(n.find(TempMarker), std::string::npos) << "unexpected file " << n;
      const std::string loaded = root_.file("loaded");
      WriteFileBytes(loaded, c.programAfterStart);
      EXPECT_EQ(LoadedPrice(loaded), programNewAfterStart ? NewPrice : OldPrice);
      // The next Save writes the new pair and leaves nothing else.
      EXPECT_EQ(c.rerun.status, 0) << c.rerun.out << c.rerun.err;
      EXPECT_EQ(ReadFileBytes(c.dir + "/" + RulesName), newRules_);
      EXPECT_EQ(ReadFileBytes(c.dir + "/" + ProgramName), newProgram_);
      EXPECT_TRUE(c.leftAfterRerun.empty()) << c.leftAfterRerun.front();
      continue;
    }

    if (call.stage == 3) {
      // After both renames the Save stands: a directory that cannot be made durable is a
      // warning that names it, not a failed Save.
      EXPECT_EQ(c.result.status, 0) << c.result.out << c.result.err;
      EXPECT_EQ(c.result.out, "");
      EXPECT_TRUE(rulesNew && programNew);
      if (call.name == "fsync") {
        EXPECT_EQ(c.result.err.rfind("varnok: warning: ", 0), 0u) << c.result.err;
        EXPECT_NE(c.result.err.find("the directory " + fs::canonical(c.dir).string() + " could not be made durable"),
                  std::string::npos)
            << c.result.err;
      }
      continue;
    }
    if (c.result.status == 0) {
      // A failure that the Save may ignore: the new pair is complete all the same.
      EXPECT_FALSE(MustFail(call, recordProgram_)) << "the failure was ignored";
      EXPECT_TRUE(rulesNew && programNew);
      continue;
    }
    const int code = Faults[c.fault].code == 101 && std::string(Faults[c.fault].name) == "EIO" && Readish(call)
                         ? 100
                         : Faults[c.fault].code;
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at %s.\r\n", code, call.place);
    EXPECT_EQ(c.result.status, code);
    EXPECT_EQ(c.result.out, report);
    EXPECT_EQ(c.result.err.rfind("varnok: ", 0), 0u) << c.result.err;
    EXPECT_EQ(std::count(c.result.err.begin(), c.result.err.end(), '\n'), 1) << c.result.err;
    // A failed rename undoes the one before it.
    EXPECT_TRUE(!rulesNew && !programNew) << "a failed Save changed a file";
    EXPECT_TRUE(c.left.empty()) << "temporary file left: " << c.left.front();
  }
}

// Two editors save in one directory at the same moment, again and again, each holding
// Save for many frames: with one program file, and with two. Neither ends, and both files
// are always whole and the ones one of the editors wrote (with one program file, the same
// editor's: the last Save wins); what one Save replaced of the other's is kept as a copy.
TEST_F(SaveFaults, TwoEditorsSavingInOneDirectoryAtOnceNeverHurtEachOther) {
  constexpr int16_t OtherPrice = 1100;
  constexpr int Rounds = 12;
  const std::string other = Copy("other");
  RunResult alone = Spawn(other, {Driver, other + "/" + ProgramName, std::to_string(OtherPrice)});
  ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
  const std::vector<uint8_t> otherRules = ReadFileBytes(other + "/" + RulesName);
  const std::vector<uint8_t> otherProgram = ReadFileBytes(other + "/" + ProgramName);
  for (bool oneProgram : {true, false}) {
    SCOPED_TRACE(oneProgram ? "one program file" : "two program files");
    const std::string dir = Copy(oneProgram ? "one" : "two");
    const std::string first = dir + "/" + ProgramName, second = oneProgram ? first : dir + "/varnok2";
    if (!oneProgram) fs::copy_file(first, second);
    for (int round = 0; round < Rounds; ++round) {
      SCOPED_TRACE(round);
      RunResult a, b;
      std::thread other([&] { b = Spawn(dir, {Driver, second, std::to_string(OtherPrice), "15"}, "b"); });
      a = Spawn(dir, {Driver, first, std::to_string(NewPrice), "15"}, "a");
      other.join();
      ASSERT_EQ(a.status, 0) << a.out << a.err;
      ASSERT_EQ(b.status, 0) << b.out << b.err;
      const std::vector<uint8_t> rules = ReadFileBytes(dir + "/" + RulesName);
      ASSERT_TRUE(rules == newRules_ || rules == otherRules) << "RULES.INI is no editor's";
      if (oneProgram) {
        EXPECT_EQ(ReadFileBytes(first), rules == newRules_ ? newProgram_ : otherProgram) << "the pair disagrees";
      } else {
        EXPECT_EQ(ReadFileBytes(first), newProgram_);
        EXPECT_EQ(ReadFileBytes(second), otherProgram);
      }
      // A Save that finds the other editor's RULES.INI keeps it: always with two program
      // files, and with one when the Saves overlap. Each copy is one editor's whole file.
      std::vector<std::string> left = Leftovers(dir);
      std::erase(left, std::string("varnok2"));
      std::erase_if(left, [&](const std::string& n) {
        if (n.rfind(std::string(RulesName) + ".bak-", 0) != 0 || n.find(TempMarker) != std::string::npos) return false;
        const std::vector<uint8_t> copy = ReadFileBytes(dir + "/" + n);
        EXPECT_TRUE(copy == newRules_ || copy == otherRules || copy == oldRules_) << n << " is no editor's";
        return true;
      });
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

// A RULES.INI that this editor did not write is kept by the Save as a third file of the
// same commit: a failure at any of its three renames leaves the old pair and no copy, and
// a kill there leaves, at the next start, the new pair with the copy.
TEST_F(SaveFaults, TheCopyOfAForeignRulesFileComesWithTheSaveOrNotAtAll) {
  const std::string handMadeText = "[General]\r\nCrateMinimum=7\r\n";
  const std::vector<uint8_t> handMade(handMadeText.begin(), handMadeText.end());
  auto copyWithHandMadeRules = [&](const std::string& name) {
    const std::string dir = Copy(name);
    ReplaceFileBytes(dir + "/" + RulesName, handMade);
    return dir;
  };
  auto copies = [](const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& n : Leftovers(dir))
      if (n.rfind(std::string(RulesName) + ".bak-", 0) == 0) found.push_back(n);
    return found;
  };
  const std::string clean = copyWithHandMadeRules("foreign");
  RunResult save = Spawn(clean, {Driver, clean + "/" + ProgramName, std::to_string(NewPrice)});
  ASSERT_EQ(save.status, 0) << save.err;
  ASSERT_EQ(copies(clean).size(), 1u);
  EXPECT_EQ(ReadFileBytes(clean + "/" + copies(clean)[0]), handMade);
  EXPECT_EQ(ReadFileBytes(clean + "/" + RulesName), newRules_);

  constexpr int Renames = 3;  // the program file, RULES.INI, the copy
  for (int rename = 1; rename <= Renames; ++rename) {
    for (const char* action : {"error=EIO", "signal=KILL"}) {
      const bool killed = std::string(action) == "signal=KILL";
      SCOPED_TRACE(std::string(action) + " at rename " + std::to_string(rename));
      const std::string dir = copyWithHandMadeRules("foreign" + std::to_string(rename) + (killed ? "k" : "e"));
      const std::string trace = dir + ".trace";
      RunResult r = Spawn(dir, {"/usr/bin/strace", "-q", "-o", trace, "-e",
                                "inject=rename:" + std::string(action) + ":when=" + std::to_string(rename), Driver,
                                dir + "/" + ProgramName, std::to_string(NewPrice)});
      const std::string hit = HitCall(ReadFileText(trace), killed, dir);
      fs::remove(trace);
      ASSERT_EQ(hit.rfind("rename ", 0), 0u) << "the fault did not happen: " << hit;
      if (!killed) {
        EXPECT_EQ(r.status, 101) << r.out << r.err;
        EXPECT_EQ(ReadFileBytes(dir + "/" + RulesName), handMade);
        EXPECT_EQ(ReadFileBytes(dir + "/" + ProgramName), oldProgram_);
        EXPECT_EQ(Leftovers(dir), std::vector<std::string>{}) << "a failed Save left a file";
        continue;
      }
      EXPECT_EQ(r.status, 128 + SIGKILL);
      RunResult started = Spawn(dir, {Driver, dir + "/" + ProgramName, "-"});
      EXPECT_EQ(started.status, 0) << started.err;
      EXPECT_EQ(ReadFileBytes(dir + "/" + RulesName), newRules_) << "a commit under way was not finished";
      EXPECT_EQ(ReadFileBytes(dir + "/" + ProgramName), newProgram_);
      const std::vector<std::string> kept = copies(dir);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(ReadFileBytes(dir + "/" + kept[0]), handMade);
      EXPECT_EQ(Leftovers(dir), kept) << "more than the copy was left";
    }
  }
}

// The occurrence, counted from 1, of the first call in a trace whose line contains part,
// and its name; 0 when there is none.
std::pair<std::string, int> FirstCall(const std::string& trace, const std::string& part) {
  static const std::regex call(R"(^([a-z0-9_]+)\()");
  std::istringstream in(trace);
  std::map<std::string, int> seen;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    const int n = ++seen[m[1]];
    if (line.find(part) != std::string::npos) return {m[1], n};
  }
  return {"", 0};
}

// A look at a hand-made RULES.INI that fails for any reason but "no such file" stops the
// Save with its report: nothing replaced, no copy.
TEST_F(SaveFaults, AFailedLookAtTheRulesFileStopsTheSave) {
  const std::string handMadeText = "[General]\r\nCrateMinimum=7\r\n";
  const std::vector<uint8_t> handMade(handMadeText.begin(), handMadeText.end());
  const std::string record = Copy("look");
  ReplaceFileBytes(record + "/" + RulesName, handMade);
  fs::permissions(record + "/" + RulesName, fs::perms(0644));
  const std::string trace = root_.file("look.trace");
  RunResult recorded = Spawn(record, {"/usr/bin/strace", "-q", "-o", trace, Driver, record + "/" + ProgramName,
                                      std::to_string(NewPrice)});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  // The first touch of RULES.INI is the look that decides whether a copy is kept.
  const auto [name, occurrence] = FirstCall(ReadFileText(trace), "\"RULES.INI\"");
  fs::remove(trace);
  ASSERT_TRUE(name == "newfstatat" || name == "statx" || name == "lstat") << name;
  struct Case {
    const char* error;
    int code;
  };
  for (const Case& f : {Case{"EIO", 100}, Case{"EACCES", 5}, Case{"ENOMEM", 203}, Case{"ELOOP", 3}}) {
    SCOPED_TRACE(f.error);
    const std::string dir = Copy(std::string("look-") + f.error);
    ReplaceFileBytes(dir + "/" + RulesName, handMade);
    const std::string hit = dir + ".trace";
    RunResult r = Spawn(dir, {"/usr/bin/strace", "-q", "-o", hit, "-e",
                              "inject=" + name + ":error=" + f.error + ":when=" + std::to_string(occurrence), Driver,
                              dir + "/" + ProgramName, std::to_string(NewPrice)});
    EXPECT_NE(HitCall(ReadFileText(hit), false, dir).find("RULES.INI"), std::string::npos) << "the fault did not happen";
    fs::remove(hit);
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at WriteRules.\r\n", f.code);
    EXPECT_EQ(r.status, f.code) << r.out << r.err;
    EXPECT_EQ(r.out, report);
    EXPECT_NE(r.err.find("RULES.INI"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(dir + "/" + RulesName), handMade);
    EXPECT_EQ(ReadFileBytes(dir + "/" + ProgramName), oldProgram_);
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
  }
}

// A Save killed while it wrote the copy of a foreign RULES.INI leaves that copy's temporary
// file; the next start removes it with the others.
TEST_F(SaveFaults, AKilledThreeFileSaveLeavesNothingAfterTheNextStart) {
  const std::string handMadeText = "[General]\r\nCrateMinimum=7\r\n";
  const std::vector<uint8_t> handMade(handMadeText.begin(), handMadeText.end());
  const std::string record = Copy("three");
  ReplaceFileBytes(record + "/" + RulesName, handMade);
  const std::string trace = root_.file("three.trace");
  RunResult recorded = Spawn(record, {"/usr/bin/strace", "-q", "-o", trace, Driver, record + "/" + ProgramName,
                                      std::to_string(NewPrice)});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  // The kill comes at the first flush after the copy's temporary file is created.
  const std::string text = ReadFileText(trace);
  fs::remove(trace);
  const size_t created = text.find(".bak-");
  ASSERT_NE(created, std::string::npos) << "no copy in the trace";
  const auto [name, occurrence] = FirstCall(text.substr(created), "fsync(");
  ASSERT_EQ(name, "fsync");
  int fsyncsBefore = 0;
  for (size_t at = text.find("\nfsync("); at < created; at = text.find("\nfsync(", at + 1)) ++fsyncsBefore;
  const std::string dir = Copy("three-killed");
  ReplaceFileBytes(dir + "/" + RulesName, handMade);
  RunResult killed = Spawn(dir, {"/usr/bin/strace", "-q", "-o", "/dev/null", "-e",
                                 "inject=fsync:signal=KILL:when=" + std::to_string(fsyncsBefore + occurrence), Driver,
                                 dir + "/" + ProgramName, std::to_string(NewPrice)});
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  bool copyTemp = false;
  for (const std::string& n : Leftovers(dir))
    copyTemp |= n.find(".bak-") != std::string::npos && n.find(TempMarker) != std::string::npos;
  ASSERT_TRUE(copyTemp) << "the kill left no temporary file of the copy";
  RunResult started = Spawn(dir, {Driver, dir + "/" + ProgramName, "-"});
  EXPECT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(ReadFileBytes(dir + "/" + RulesName), handMade);
  EXPECT_EQ(ReadFileBytes(dir + "/" + ProgramName), oldProgram_);
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{});
}

// Copy B of the program is killed between its renames; copy A, in the same folder, starts
// to export: A's start finishes B's commit (every journal in its folder), whose program file
// and RULES.INI are then both new.
TEST_F(SaveFaults, AnotherCopysStartFinishesAKilledSaveInItsFolder) {
  if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const std::string dir = Copy("copies");
  const std::string b = dir + "/varnok2", a = dir + "/varnokA";
  fs::copy_file(dir + "/" + ProgramName, b);
  fs::copy_file(AssembledProgramPath(), a);
  fs::permissions(a, fs::perms(0755));
  RunResult killed = Spawn(dir, {"/usr/bin/strace", "-q", "-e", "inject=rename:signal=KILL:when=2", Driver, b,
                                 std::to_string(NewPrice)});
  ASSERT_EQ(killed.status, 128 + SIGKILL);
  ASSERT_EQ(ReadFileBytes(b), newProgram_) << "B was not killed between its renames";
  ASSERT_EQ(ReadFileBytes(dir + "/" + RulesName), oldRules_);

  RunResult exported = Spawn(dir, {a, "--export", "out.ini"});
  ASSERT_EQ(exported.status, 0) << exported.out << exported.err;

  RunResult started = Spawn(dir, {Driver, b, "-"});
  EXPECT_EQ(started.status, 0) << started.err;
  EXPECT_EQ(ReadFileBytes(b), newProgram_);
  EXPECT_EQ(ReadFileBytes(dir + "/" + RulesName), newRules_) << "B's commit was not finished";
  EXPECT_EQ(ReadFileBytes(dir + "/" + ProgramName), oldProgram_);
  std::vector<std::string> left = Leftovers(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"out.ini", "varnok2", "varnokA"}));
}

// The real program beside the fixture's files in dir, under name.
std::string RealProgram(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  fs::copy_file(AssembledProgramPath(), path);
  fs::permissions(path, fs::perms(0755));
  return path;
}

// The files a user sees in dir (no temporary file) whose bytes are bytes.
std::vector<std::string> Holding(const std::string& dir, const std::vector<uint8_t>& bytes) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (e.is_regular_file() && n.find(TempMarker) == std::string::npos && ReadFileBytes(e.path().string()) == bytes)
      found.push_back(n);
  }
  return found;
}

bool AnyTemporary(const std::string& dir) {
  const std::vector<std::string> left = Leftovers(dir);
  return std::any_of(left.begin(), left.end(), [](const std::string& n) { return n.find(TempMarker) != std::string::npos; });
}

const std::string ImportText = "[1TNK]\r\nCost=900\r\n";
const std::string HandMadeText = "[General]\r\nCrateMinimum=7\r\n";

// A three-file Save (a hand-made RULES.INI) killed at its third rename; the next start's
// first rename fails: it reports, exits with the code, and removes nothing, so that no
// file loses the hand-made RULES.INI; a clean start then finishes the Save.
TEST_F(SaveFaults, AFinishWhoseRenameFailsKeepsEveryFileForTheNextStart) {
  if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const std::string dir = Copy("finish-rename");
  const std::string a = RealProgram(dir, "varnokA");
  const std::vector<uint8_t> handMade(HandMadeText.begin(), HandMadeText.end());
  ReplaceFileBytes(dir + "/" + RulesName, handMade);
  WriteFileBytes(dir + "/../some.ini", std::vector<uint8_t>(ImportText.begin(), ImportText.end()));
  RunResult killed = Spawn(dir, {"/usr/bin/strace", "-q", "-o", "/dev/null", "-e", "inject=rename:signal=KILL:when=3",
                                 a, "--import", "../some.ini", "--save"});
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  RunResult failed = Spawn(dir, {"/usr/bin/strace", "-q", "-o", "/dev/null", "-e", "inject=rename:error=EIO:when=1", a,
                                 "--export", "x.csv"});
  EXPECT_EQ(failed.status, 101) << failed.out << failed.err;
  EXPECT_NE(failed.err.find("cannot finish"), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(dir + "/x.csv")) << "a job went on after a failed finish";
  EXPECT_FALSE(Holding(dir, handMade).empty() && !AnyTemporary(dir)) << "the hand-made RULES.INI is gone";
  RunResult clean = Spawn(dir, {a, "--export", "x.csv"});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  const std::vector<std::string> kept = Holding(dir, handMade);
  ASSERT_EQ(kept.size(), 1u) << "the hand-made RULES.INI is in no file a user sees";
  EXPECT_EQ(kept[0].rfind(std::string(RulesName) + ".bak-", 0), 0u) << kept[0];
  EXPECT_FALSE(AnyTemporary(dir));
}

// Two program files in one folder: A's Save is killed at its first rename; B saves; A's
// next start must not replace B's RULES.INI without keeping it.
TEST_F(SaveFaults, AKilledSaveOfOneCopyNeverRollsBackAnotherCopysLaterSave) {
  if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const std::string dir = Copy("two-copies");
  const std::string a = RealProgram(dir, "varnokA"), b = RealProgram(dir, "varnokB");
  WriteFileBytes(dir + "/../some.ini", std::vector<uint8_t>(ImportText.begin(), ImportText.end()));
  const std::string otherText = "[1TNK]\r\nCost=1200\r\n";
  WriteFileBytes(dir + "/../other.ini", std::vector<uint8_t>(otherText.begin(), otherText.end()));
  RunResult killed = Spawn(dir, {"/usr/bin/strace", "-q", "-o", "/dev/null", "-e", "inject=rename:signal=KILL:when=1",
                                 a, "--import", "../some.ini", "--save"});
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  RunResult saved = Spawn(dir, {b, "--import", "../other.ini", "--save"});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  ASSERT_NE(saved.err.find("Saved"), std::string::npos);
  const std::vector<uint8_t> bRules = ReadFileBytes(dir + "/" + RulesName);
  RunResult started = Spawn(dir, {a, "--export", "x.csv"});
  EXPECT_EQ(started.status, 0) << started.out << started.err;
  EXPECT_FALSE(Holding(dir, bRules).empty()) << "B's RULES.INI was replaced without a copy";
  EXPECT_FALSE(AnyTemporary(dir));
}

// A --write-into of a file in the editor's folder killed at its second rename (the kept
// copy's) is finished by the next start there: the old bytes are in the kept copy, and no
// temporary or journal is left.
TEST_F(SaveFaults, AKilledWriteIntoIsFinishedByTheNextStartInItsFolder) {
  if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const std::string dir = Copy("write-into");
  const std::string a = RealProgram(dir, "varnokA");
  const std::string mine = "[1TNK]\r\n; my tank\r\nCost=800\r\n";
  const std::vector<uint8_t> mineBytes(mine.begin(), mine.end());
  WriteFileBytes(dir + "/MY.INI", mineBytes);
  WriteFileBytes(dir + "/../some.ini", std::vector<uint8_t>(ImportText.begin(), ImportText.end()));
  RunResult killed = Spawn(dir, {"/usr/bin/strace", "-q", "-o", "/dev/null", "-e", "inject=rename:signal=KILL:when=2",
                                 a, "--import", "../some.ini", "--write-into", "MY.INI"});
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  ASSERT_TRUE(Holding(dir, mineBytes).empty()) << "not killed between the renames";
  RunResult started = Spawn(dir, {a, "--export", "x.csv"});
  EXPECT_EQ(started.status, 0) << started.out << started.err;
  const std::vector<std::string> kept = Holding(dir, mineBytes);
  ASSERT_EQ(kept.size(), 1u) << "the old MY.INI is in no file a user sees";
  EXPECT_EQ(kept[0].rfind("MY.INI.bak-", 0), 0u) << kept[0];
  const std::vector<std::string> left = Leftovers(dir);
  EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const std::string& n) { return n.find(".varnok-") != std::string::npos; }))
      << "a temporary file or journal is left";
}

// Another program rewrites MY.INI in place while --write-into reads it (held up in its
// read): nothing is written, no copy is made, the other program's file stays, exit 75.
TEST_F(SaveFaults, AFileRewrittenWhileItIsReadIsNotReplaced) {
  if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const std::string dir = Copy("changed");
  const std::string a = RealProgram(dir, "varnokA");
  const std::string mine = "[1TNK]\r\nCost=800\r\n";
  WriteFileBytes(dir + "/MY.INI", std::vector<uint8_t>(mine.begin(), mine.end()));
  WriteFileBytes(dir + "/../some.ini", std::vector<uint8_t>(ImportText.begin(), ImportText.end()));
  // Which read is the first of MY.INI: the first pread64 after its open.
  const std::string record = dir + ".record";
  RunResult plain = Spawn(dir, {"/usr/bin/strace", "-q", "-o", record, "-e", "trace=openat,pread64", a, "--import",
                                "../some.ini", "--write-into", "MY.INI"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  WriteFileBytes(dir + "/MY.INI", std::vector<uint8_t>(mine.begin(), mine.end()));
  for (const std::string& n : Leftovers(dir))
    if (n.rfind("MY.INI.bak-", 0) == 0) fs::remove(dir + "/" + n);
  int preads = 0, target = 0;
  {
    std::istringstream in(ReadFileText(record));
    bool opened = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("openat(AT_FDCWD, \"MY.INI\", O_RDONLY") != std::string::npos) opened = true;
      if (line.rfind("pread64(", 0) == 0) {
        ++preads;
        if (opened && target == 0) target = preads;
      }
    }
  }
  ASSERT_GT(target, 0) << "no read of MY.INI in the trace";
  const std::string trace = dir + ".trace";
  const std::string theirs = "[1TNK]\r\nCost=850\r\n; saved by another editor meanwhile\r\n";
  std::thread other([&] {
    // Once the editor has opened MY.INI (its read is held up), the other program saves in place.
    for (int i = 0; i < 500; ++i) {
      if (fs::exists(trace) && ReadFileText(trace).find("\"MY.INI\", O_RDONLY") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ofstream out(dir + "/MY.INI", std::ios::binary | std::ios::trunc);
    out << theirs;
  });
  RunResult r = Spawn(dir, {"/usr/bin/strace", "-q", "-o", trace, "-e", "trace=openat,pread64", "-e",
                            "inject=pread64:delay_enter=1500000:when=" + std::to_string(target), a, "--import",
                            "../some.ini", "--write-into", "MY.INI"});
  other.join();
  fs::remove(trace);
  fs::remove(record);
  EXPECT_EQ(r.status, 75) << r.out << r.err;
  EXPECT_NE(r.err.find("MY.INI changed while it was read; nothing was written. Try again once the other program has saved it."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileText(dir + "/MY.INI"), theirs);
  const std::vector<std::string> left = Leftovers(dir);
  EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const std::string& n) { return n.find("MY.INI.") == 0; }))
      << "a copy or a temporary file was left";
}

// --export and --export-changes over a hand-made file keep its copy in the same commit: a
// rename that fails leaves the old file and no copy, and the next run keeps exactly one.
TEST_F(SaveFaults, AFailedExportLeavesNoCopy) {
  if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const std::vector<uint8_t> handMade(HandMadeText.begin(), HandMadeText.end());
  struct Job {
    const char* option;
    const char* target;
  };
  for (const Job job : {Job{"--export-changes", "X.INI"}, Job{"--export", "Y.INI"}}) {
    for (int rename = 1; rename <= 2; ++rename) {
      SCOPED_TRACE(std::string(job.option) + ", rename " + std::to_string(rename) + " failed");
      const std::string dir = Copy(std::string("export") + job.target + std::to_string(rename));
      const std::string a = RealProgram(dir, "varnokA");
      WriteFileBytes(dir + "/" + job.target, handMade);
      WriteFileBytes(dir + "/../some.ini", std::vector<uint8_t>(ImportText.begin(), ImportText.end()));
      RunResult failed = Spawn(dir, {"/usr/bin/strace", "-q", "-o", "/dev/null", "-e",
                                     "inject=rename:error=EIO:when=" + std::to_string(rename), a, "--import",
                                     "../some.ini", job.option, job.target});
      EXPECT_EQ(failed.status, 101) << failed.out << failed.err;
      EXPECT_EQ(ReadFileBytes(dir + "/" + job.target), handMade);
      EXPECT_EQ(Holding(dir, handMade), std::vector<std::string>{job.target}) << "a failed run kept a copy";
      EXPECT_FALSE(AnyTemporary(dir));
      RunResult again = Spawn(dir, {a, "--import", "../some.ini", job.option, job.target});
      EXPECT_EQ(again.status, 0) << again.err;
      const std::vector<std::string> kept = Holding(dir, handMade);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept[0].rfind(std::string(job.target) + ".bak-", 0), 0u) << kept[0];
    }
  }
}

// --export-changes into another folder killed at its second rename (the kept copy's): the
// next command that names the file finishes it, and the old bytes are in the kept copy.
TEST_F(SaveFaults, AKilledExportIntoAnotherFolderIsFinishedByTheNextCommandNamingIt) {
  if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const std::string dir = Copy("export-elsewhere");
  const std::string a = RealProgram(dir, "varnokA");
  const std::string sub = dir + "/../elsewhere";
  fs::create_directory(sub);
  const std::vector<uint8_t> handMade(HandMadeText.begin(), HandMadeText.end());
  WriteFileBytes(sub + "/X.INI", handMade);
  WriteFileBytes(dir + "/../some.ini", std::vector<uint8_t>(ImportText.begin(), ImportText.end()));
  RunResult killed = Spawn(dir, {"/usr/bin/strace", "-q", "-o", "/dev/null", "-e", "inject=rename:signal=KILL:when=2",
                                 a, "--import", "../some.ini", "--export-changes", "../elsewhere/X.INI"});
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  ASSERT_TRUE(Holding(sub, handMade).empty()) << "not killed between the renames";
  RunResult started = Spawn(dir, {a, "--export", "x.csv"});
  EXPECT_EQ(started.status, 0) << started.err;
  RunResult again = Spawn(dir, {a, "--import", "../some.ini", "--export-changes", "../elsewhere/X.INI"});
  EXPECT_EQ(again.status, 0) << again.err;
  const std::vector<std::string> kept = Holding(sub, handMade);
  ASSERT_EQ(kept.size(), 1u) << "the old X.INI is in no file a user sees";
  EXPECT_EQ(kept[0].rfind("X.INI.bak-", 0), 0u) << kept[0];
  EXPECT_FALSE(AnyTemporary(sub));
  EXPECT_NE(again.err.find("holds these bytes already"), std::string::npos) << again.err;
  fs::remove_all(sub);
}

}  // namespace
