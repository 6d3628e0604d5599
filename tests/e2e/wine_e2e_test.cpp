// The Windows program varnok.exe under Wine in a real window on a private X server,
// driven through the real pointer and keyboard like the Linux program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "e2e/message_box.h"
#include "e2e/x_session.h"
#include "rules/tables.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Wine starts slowly the first time in a prefix.
constexpr int StartTimeoutMs = 60000;
constexpr int WaitMs = 20000;
constexpr int KeyHoldMs = 120;

std::vector<std::string> SetAsideCopies(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".varnok-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// The Windows attributes as Wine keeps them: read-only as the missing write bits, the
// others in the file's DOS attribute record (an extended attribute).
struct WindowsMarks {
  bool readOnly = false, hidden = false, system = false;
  std::string record;
};
WindowsMarks MarksOf(const std::string& path) {
  WindowsMarks m;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) m.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  char value[64] = {};
  const ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  if (n > 0) {
    m.record.assign(value, static_cast<size_t>(n));
    const unsigned long bits = std::strtoul(m.record.c_str(), nullptr, 16);
    m.hidden = (bits & 2) != 0;
    m.system = (bits & 4) != 0;
  }
  return m;
}

// A copy of varnok.exe in its own working directory.
class ExeCopy {
 public:
  ExeCopy() {
    program_ = dir_.file("varnok.exe");
    fs::copy_file(VARNOK_WINDOWS_PROGRAM, program_);
    originalSize_ = fs::file_size(program_);
  }
  const std::string& program() const { return program_; }
  const std::string& dir() const { return dir_.path(); }
  std::string rules() const { return dir_.file("RULES.INI"); }
  std::string stdoutPath() const { return dir_.file("stdout.txt"); }
  std::string stderrPath() const { return dir_.file("stderr.txt"); }
  uintmax_t originalSize() const { return originalSize_; }

  // dialog: the report's box is shown (no test but one of the box wants it).
  pid_t Start(const std::string& display, bool dialog = false) {
    return SpawnProcess({VARNOK_WINE_RUN, program_}, dir_.path(),
                        {"DISPLAY=" + display, dialog ? "VARNOK_NO_DIALOG" : "VARNOK_NO_DIALOG=1",
                         "WINEPREFIX=" VARNOK_WINE_PREFIX},
                        stdoutPath(), stderrPath());
  }

 private:
  TempDir dir_;
  std::string program_;
  uintmax_t originalSize_ = 0;
};

// Ends the prefix's Wine processes: the next session's desktop must be on its own server.
void StopWine() {
  const pid_t pid = SpawnProcess({VARNOK_WINE_RUN, "--stop"}, ".", {"WINEPREFIX=" VARNOK_WINE_PREFIX});
  WaitForExit(pid, WaitMs);
  SleepMs(200);
}

class WineSession final : public WindowSession {
 public:
  explicit WineSession(ExeCopy& copy, bool dialog = false) {
    Launched(copy.Start(display(), dialog), StartTimeoutMs);
  }
  ~WineSession() {
    EndProgram();
    StopWine();
  }
};

// A file's identity and last change: a quick second Save can reuse the old inode number,
// but a rename always gives the new file a later change time.
struct FileStamp {
  ino_t inode = 0;
  int64_t changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
}

// Saves and waits until both files are complete. A RULES.INI already there (read-only,
// hidden and system from the last Save) is left to be replaced: a new file takes its place.
bool SaveAndWait(WineSession& s, ExeCopy& copy) {
  const FileStamp old = StampOf(copy.rules());
  s.ClickAt(SaveButton);
  return WaitFor([&] {
    const FileStamp now = StampOf(copy.rules());
    return now.inode != 0 && !(now == old) && fs::file_size(copy.program()) == copy.originalSize() + SettingsBlockSize;
  }, WaitMs);
}

}  // namespace

TEST(WineWindow, RoadOfOneEditSavesRulesWithWindowsMarksAndTheTablesInTheExe) {
  ExeCopy copy;
  {
    WineSession s(copy);
    ASSERT_TRUE(s.OpenLightTankPage());
    ASSERT_TRUE(s.ClickUntil(PriceRow, PromptShown)) << "the price prompt did not open";
    // Held for more than a frame of a loaded machine, and released before the prompt's
    // 150 ms pause ends, so that no digit repeats.
    for (const char* key : {"9", "0", "0", "Return"}) s.window().TapKey(key, KeyHoldMs);
    ASSERT_TRUE(s.window().WaitForPromptClosed(WaitMs)) << "the prompt did not close";
    // The title marks the edit until the Save has stored it.
    EXPECT_TRUE(WaitFor([&] { return s.window().Title() == "Varnok - editor *"; }, WaitMs)) << s.window().Title();
    ASSERT_TRUE(SaveAndWait(s, copy));
    EXPECT_TRUE(WaitFor([&] { return s.window().Title() == "Varnok - editor"; }, WaitMs)) << s.window().Title();
    s.ClickAt(QuitArea);
    EXPECT_EQ(s.Wait(WaitMs), 0);
  }
  const std::string rules = ReadFileText(copy.rules());
  const std::vector<std::string> tank = Section(rules, "[1TNK]");
  EXPECT_NE(std::find(tank.begin(), tank.end(), "Cost=900"), tank.end())
      << "[1TNK]: " << ::testing::PrintToString(tank);
  const WindowsMarks marks = MarksOf(copy.rules());
  EXPECT_TRUE(marks.readOnly && marks.hidden && marks.system) << "DOS attribute record: " << marks.record;
  EXPECT_EQ(fs::file_size(copy.program()), copy.originalSize() + SettingsBlockSize);
  const std::vector<std::string> firstAside = SetAsideCopies(copy.dir());

  // The next start has the edited tables: its Save writes the same file.
  {
    WineSession s(copy);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    for (const std::string& name : firstAside)
      EXPECT_FALSE(fs::exists(copy.dir() + "/" + name)) << name << " was not removed at the start";
    const bool saved = SaveAndWait(s, copy);
    ASSERT_TRUE(saved) << ReadFileText(copy.stdoutPath()) << ReadFileText(copy.stderrPath());
    s.ClickAt(QuitArea);
    EXPECT_EQ(s.Wait(WaitMs), 0);
  }
  EXPECT_EQ(ReadFileText(copy.rules()), rules);
  EXPECT_EQ(fs::file_size(copy.program()), copy.originalSize() + SettingsBlockSize);
}

// Another editor's window, opened on another display of the same Wine server, takes the
// foreground; a click back on the first window brings it to the front and acts, and so
// does the next one (the window learns of its focus while the button is already down).
TEST(WineWindow, AClickThatBringsTheWindowBackToTheFrontActsAndSoDoesTheNext) {
  ExeCopy copy;
  WineSession s(copy);
  ASSERT_TRUE(s.started()) << "no window appeared";
  ASSERT_TRUE(s.PastTitle());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ExeCopy otherCopy;
    XvfbServer otherServer;
    ASSERT_TRUE(otherServer.Start()) << otherServer.error();
    const pid_t other = otherCopy.Start(otherServer.display());
    ProgramWindow otherWindow(otherServer.display());
    ASSERT_TRUE(otherWindow.WaitForWindow(StartTimeoutMs)) << "the other editor opened no window";
    ASSERT_TRUE(otherWindow.WaitForFrame(PictureShown, WaitMs)) << "the other editor shows nothing";
    ASSERT_TRUE(SaveAndWait(s, copy)) << "the click that brought the window back did not save";
    ASSERT_TRUE(SaveAndWait(s, copy)) << "the click after it did not save";
    KillProcess(other);
  }
  s.ClickAt(QuitArea);
  EXPECT_EQ(s.Wait(WaitMs), 0);
}

// Another program (the game, a scanner, a text editor) holds RULES.INI open and shares
// nothing: the Save tries it for about a second, then reports it; the editor stays open with
// its edit, both files are the old ones, and once the file is free the next Save succeeds.
TEST(WineWindow, ARulesFileHeldByAnotherProgramFailsTheSaveAndTheEditorGoesOn) {
  if (!fs::exists(VARNOK_HOLD_FILE)) GTEST_SKIP() << "hold_file.exe not built (tools/build-windows.sh --tests)";
  ExeCopy copy;
  WineSession s(copy);
  ASSERT_TRUE(s.started()) << "no window appeared";
  ASSERT_TRUE(s.PastTitle());
  ASSERT_TRUE(SaveAndWait(s, copy)) << ReadFileText(copy.stderrPath());
  const std::vector<uint8_t> oldRules = ReadFileBytes(copy.rules()), oldProgram = ReadFileBytes(copy.program());
  ASSERT_TRUE(s.ClickUntil(VehiclesEntry, VehicleListShown)) << "the vehicle list did not open";
  ASSERT_TRUE(s.ClickUntil(LightTankRow, VehiclePageShown)) << "the Light tank's page did not open";
  ASSERT_TRUE(s.ClickUntil(PriceRow, PromptShown)) << "the price prompt did not open";
  for (const char* key : {"9", "0", "0", "Return"}) s.window().TapKey(key, KeyHoldMs);
  ASSERT_TRUE(s.window().WaitForPromptClosed(WaitMs)) << "the prompt did not close";

  const std::string release = copy.dir() + "/release", held = copy.dir() + "/held.txt";
  const pid_t holder = SpawnProcess({VARNOK_WINE_RUN, VARNOK_HOLD_FILE, "RULES.INI", "release"}, copy.dir(),
                                    {"DISPLAY=" + s.display(), "WINEPREFIX=" VARNOK_WINE_PREFIX}, held);
  // The child makes its output file when it starts.
  auto text = [](const std::string& path) { return fs::exists(path) ? ReadFileText(path) : std::string(); };
  ASSERT_TRUE(WaitFor([&] { return text(held).rfind("held", 0) == 0; }, StartTimeoutMs)) << text(held);
  s.ClickAt(SaveButton);
  // The Save reads the old file first (to keep a copy of one this editor did not write).
  const std::string reason = "varnok: cannot open RULES.INI: another program has the file open\n";
  EXPECT_TRUE(WaitFor([&] { return ReadFileText(copy.stderrPath()) == reason; }, WaitMs))
      << ReadFileText(copy.stderrPath());
  EXPECT_EQ(ReadFileText(copy.stdoutPath()), "Runtime error 005 at WriteRules.\r\n");
  SleepMs(500);
  EXPECT_TRUE(s.Running()) << "the failed Save ended the editor";
  EXPECT_EQ(ReadFileBytes(copy.rules()), oldRules);
  EXPECT_EQ(ReadFileBytes(copy.program()), oldProgram);

  WriteFileBytes(release, {});
  EXPECT_EQ(WaitForExit(holder, WaitMs), 0);
  ASSERT_TRUE(SaveAndWait(s, copy)) << ReadFileText(copy.stderrPath());
  const std::vector<std::string> tank = Section(ReadFileText(copy.rules()), "[1TNK]");
  EXPECT_NE(std::find(tank.begin(), tank.end(), "Cost=900"), tank.end());
  EXPECT_NE(ReadFileBytes(copy.program()), oldProgram);
  EXPECT_EQ(ReadFileText(copy.stdoutPath()), "Runtime error 005 at WriteRules.\r\n") << "one report only";
  s.ClickAt(QuitArea);
  EXPECT_EQ(s.Wait(WaitMs), 0) << "a Save succeeded after the failed one";
}

// A failed Save's box is drawn at once (not black until moved) and Enter and Escape close
// it; neither key reaches the editor, which goes on until Escape in its own window.
TEST(WineWindow, AFailedSaveShowsADrawnBoxThatEnterAndEscapeCloseAndTheEditorGoesOn) {
  ExeCopy copy;
  fs::create_directory(copy.rules());
  WineSession s(copy, true);
  ASSERT_TRUE(s.started()) << "no window appeared";
  ASSERT_TRUE(s.PastTitle());
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    s.ClickAt(SaveButton);
    MessageBoxWindow box(s.display());
    ASSERT_TRUE(box.WaitForBox("Varnok - editor", WaitMs, s.window().id())) << "no box was drawn";
    box.PressKey(key);
    EXPECT_TRUE(WaitFor([&] { return !box.Open(); }, WaitMs)) << "the key did not close the box";
    SleepMs(700);
    ASSERT_TRUE(s.Running()) << "the editor ended";
  }
  s.window().TapKey("Escape", KeyHoldMs);
  EXPECT_EQ(s.Wait(WaitMs), 5);
  EXPECT_EQ(ReadFileText(copy.stdoutPath()), "Runtime error 005 at WriteRules.\r\nRuntime error 005 at WriteRules.\r\n");
  EXPECT_TRUE(fs::is_directory(copy.rules()));
}

TEST(WineWindow, AReadOnlyExeStopsTheStartWithCodeFive) {
  ExeCopy copy;
  fs::permissions(copy.program(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::others_read);
  XvfbServer server;
  ASSERT_TRUE(server.Start()) << server.error();
  const pid_t pid = copy.Start(server.display());
  EXPECT_EQ(WaitForExit(pid, StartTimeoutMs), 5);
  const std::string out = ReadFileText(copy.stdoutPath());
  EXPECT_EQ(out.rfind("Runtime error 005 at LoadSettings.\r\n", 0), 0u) << out;
  EXPECT_FALSE(fs::exists(copy.rules()));
  StopWine();
}

namespace {

// varnok.exe with options and no display: what it said and its exit code.
struct ExeRun {
  std::optional<int> status;
  std::string out, err;
};
ExeRun RunExe(ExeCopy& copy, const std::vector<std::string>& args) {
  std::vector<std::string> argv{VARNOK_WINE_RUN, copy.program()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = SpawnProcess(argv, copy.dir(), {"DISPLAY", "WAYLAND_DISPLAY", "VARNOK_NO_DIALOG", "WINEPREFIX=" VARNOK_WINE_PREFIX},
                                 copy.stdoutPath(), copy.stderrPath());
  ExeRun run{WaitForExit(pid, StartTimeoutMs), ReadFileText(copy.stdoutPath()), ReadFileText(copy.stderrPath())};
  return run;
}

}  // namespace

// The command line without a window: export, edit with sed, import and save.
TEST(WineCommandLine, ExportEditImportSaveChangesExactlyThatValue) {
  ExeCopy copy;
  const std::vector<uint8_t> fresh = ReadFileBytes(copy.program());
  const ExeRun version = RunExe(copy, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Varnok editor 1.0.0\n");
  const ExeRun wrong = RunExe(copy, {"--bogus"});
  EXPECT_EQ(wrong.status, 64);
  EXPECT_NE(wrong.err.find("Usage: varnok"), std::string::npos) << wrong.err;

  const ExeRun exported = RunExe(copy, {"--export", "tables.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string csv = ReadFileText(copy.dir() + "/tables.csv");
  EXPECT_EQ(csv.substr(0, 22), "Category,Section,Name,");
  const std::string command = "cd '" + copy.dir() +
                              "' && sed -i 's/^vehicle,1TNK,Light tank,-1,heavy,no,700,/vehicle,1TNK,Light tank,-1,"
                              "heavy,no,900,/' tables.csv";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const ExeRun saved = RunExe(copy, {"--import", "tables.csv", "--save"});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  EXPECT_NE(saved.err.find("Imported tables.csv: 1 value changed"), std::string::npos) << saved.err;
  const std::vector<std::string> tank = Section(ReadFileText(copy.rules()), "[1TNK]");
  EXPECT_NE(std::find(tank.begin(), tank.end(), "Cost=900"), tank.end()) << ::testing::PrintToString(tank);
  const WindowsMarks marks = MarksOf(copy.rules());
  EXPECT_TRUE(marks.readOnly && marks.hidden && marks.system) << marks.record;
  // The exe is the fresh one with the default tables behind it, but for that one price.
  std::vector<uint8_t> program = ReadFileBytes(copy.program());
  ASSERT_EQ(program.size(), fresh.size() + SettingsBlockSize);
  RestoreDefaults();
  VehicleTable[2].Cost = 900;
  std::vector<uint8_t> expected = fresh;
  for (auto block : {std::span<uint8_t>(InfantryBlock()), std::span<uint8_t>(VehicleBlock()),
                     std::span<uint8_t>(BuildingBlock())})
    expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(program, expected);

  // A refused import: 65 and every problem; a missing file: its report and code 2.
  const std::string bad = "[1TNK]\r\nCost=40000\r\n";
  WriteFileBytes(copy.dir() + "/bad.ini", std::vector<uint8_t>(bad.begin(), bad.end()));
  const ExeRun refused = RunExe(copy, {"--import", "bad.ini", "--save"});
  EXPECT_EQ(refused.status, 65);
  EXPECT_NE(refused.err.find("bad.ini line 2: [1TNK] Cost=40000: out of range -32768..32767"), std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadFileBytes(copy.program()), expected);
  const ExeRun missing = RunExe(copy, {"--import", "none.ini", "--export", "x.ini"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "Runtime error 002 at ImportRules.\r\n");
  StopWine();
}

// What a Save of a hand-made RULES.INI leaves when it is killed before its last rename (the
// kept copy's), in the journal form of an earlier version (which names no file marks); then
// another program (a virus scanner) holds the copy's new file open at the next start. That
// start says it cannot finish and removes nothing; the start after it finishes the Save.
TEST(WineCommandLine, AFinishThatCannotRenameKeepsEveryFileForTheNextStart) {
  if (!fs::exists(VARNOK_HOLD_FILE)) GTEST_SKIP() << "hold_file.exe not built (tools/build-windows.sh --tests)";
  ExeCopy copy;
  const std::string dir = copy.dir();
  auto windows = [](std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
  };
  const std::string handMade = "[General]\r\nCrateMinimum=7\r\n", newRules = "[General]\r\nnew=1\r\n";
  const std::vector<uint8_t> handMadeBytes(handMade.begin(), handMade.end());
  const std::string programAside = "varnok.exe.varnok-old-AAAAAAAA.tmp", rulesAside = "RULES.INI.varnok-old-BBBBBBBB.tmp";
  const std::string copyName = "RULES.INI.bak-20261226-050000", copyTemp = copyName + ".varnok-CCCCCCCC.tmp";
  fs::copy_file(copy.program(), dir + "/" + programAside);  // the old program, set aside
  WriteFileBytes(dir + "/" + rulesAside, handMadeBytes);
  WriteFileBytes(copy.rules(), std::vector<uint8_t>(newRules.begin(), newRules.end()));
  WriteFileBytes(dir + "/" + copyTemp, handMadeBytes);
  std::string journal("varnok commit 1", 16);
  auto field = [&](const std::string& f) { journal.append(f.c_str(), f.size() + 1); };
  for (const auto& [target, temp, aside] :
       {std::tuple{std::string("varnok.exe"), std::string("varnok.exe.varnok-DDDDDDDD.tmp"), programAside},
        std::tuple{std::string("RULES.INI"), std::string("RULES.INI.varnok-EEEEEEEE.tmp"), rulesAside},
        std::tuple{copyName, copyTemp, std::string()}}) {
    field(windows(dir + "/" + target));
    field(windows(dir + "/" + temp));
    field(aside.empty() ? aside : windows(dir + "/" + aside));
  }
  field("end");
  WriteFileBytes(dir + "/varnok.exe.varnok-commit", std::vector<uint8_t>(journal.begin(), journal.end()));

  const std::string release = dir + "/release", held = dir + "/held.txt";
  const pid_t holder = SpawnProcess({VARNOK_WINE_RUN, VARNOK_HOLD_FILE, copyTemp, "release"}, dir,
                                    {"DISPLAY", "WINEPREFIX=" VARNOK_WINE_PREFIX}, held);
  auto text = [](const std::string& path) { return fs::exists(path) ? ReadFileText(path) : std::string(); };
  ASSERT_TRUE(WaitFor([&] { return text(held).rfind("held", 0) == 0; }, StartTimeoutMs)) << text(held);
  const ExeRun failed = RunExe(copy, {"--export", "x.csv"});
  WriteFileBytes(release, {});
  EXPECT_EQ(WaitForExit(holder, WaitMs), 0);
  EXPECT_NE(failed.status, 0) << failed.out << failed.err;
  EXPECT_NE(failed.err.find("cannot finish"), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(dir + "/x.csv")) << "the export went on";
  for (const std::string& name : {programAside, rulesAside, copyTemp, std::string("varnok.exe.varnok-commit")})
    EXPECT_TRUE(fs::exists(dir + "/" + name)) << name << " was removed by a start that could not finish";

  const ExeRun finished = RunExe(copy, {"--export", "x.csv"});
  EXPECT_EQ(finished.status, 0) << finished.out << finished.err;
  EXPECT_EQ(ReadFileBytes(dir + "/" + copyName), handMadeBytes);
  for (const std::string& name : {programAside, rulesAside, copyTemp, std::string("varnok.exe.varnok-commit")})
    EXPECT_FALSE(fs::exists(dir + "/" + name)) << name << " is left";
  StopWine();
}

// A file dropped onto the Windows program's window (Wine takes the X11 drop and hands it on
// as a Windows file drop) changes the open page.
TEST(WineWindow, ADroppedFileChangesTheOpenPage) {
  ExeCopy copy;
  const std::string mod = copy.dir() + "/mod.ini";
  WriteFileBytes(mod, {'[', '1', 'T', 'N', 'K', ']', '\r', '\n', 'C', 'o', 's', 't', '=', '9', '0', '0', '\r', '\n'});
  WineSession s(copy);
  ASSERT_TRUE(s.OpenLightTankPage());
  ProgramWindow& w = s.window();
  auto priceInk = [&w](const std::vector<Rgb>& frame) {
    std::vector<bool> ink;
    for (int y = 72; y < 80; ++y)
      for (int x = 195; x < 215; ++x) ink.push_back(w.FramePixel(frame, x, y) == PaletteColour(21));
    return ink;
  };
  ASSERT_TRUE(w.WaitForFrame([&](const std::vector<Rgb>& f) {
    const std::vector<bool> ink = priceInk(f);
    return std::count(ink.begin(), ink.end(), true) > 10;
  }, WaitMs)) << "the page did not open";
  SleepMs(300);
  const std::vector<bool> before = priceInk(w.Frame());
  ASSERT_TRUE(w.DropFile(mod, 160, 100, WaitMs)) << "the window did not take the drop";
  ASSERT_TRUE(w.WaitForFrame([&](const std::vector<Rgb>& f) { return priceInk(f) != before; }, WaitMs))
      << "the page still shows the old price; " << ReadFileText(copy.stderrPath());
  ASSERT_TRUE(SaveAndWait(s, copy));
  s.ClickAt(QuitArea);
  EXPECT_EQ(s.Wait(WaitMs), 0);
  const std::vector<std::string> tank = Section(ReadFileText(copy.rules()), "[1TNK]");
  EXPECT_NE(std::find(tank.begin(), tank.end(), "Cost=900"), tank.end()) << ::testing::PrintToString(tank);
}
