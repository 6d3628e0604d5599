// The assembled program in a real window under a private X server, driven only
// through the real pointer and keyboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "e2e/message_box.h"
#include "e2e/x_session.h"
#include "rules/tables.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int StartTimeoutMs = 20000;
constexpr int WaitMs = 20000;

// A fresh copy of the assembled program in its own working directory.
class ProgramCopy {
 public:
  ProgramCopy() {
    program_ = dir_.file("varnok");
    fs::copy_file(AssembledProgramPath(), program_);
    fs::permissions(program_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    originalSize_ = fs::file_size(program_);
  }
  const std::string& program() const { return program_; }
  std::string rules() const { return dir_.file("RULES.INI"); }
  std::string stdoutPath() const { return dir_.file("stdout.txt"); }
  uintmax_t originalSize() const { return originalSize_; }
  const TempDir& dir() const { return dir_; }

  // A report's message box would wait for a click (the test's own environment may lack
  // the variable: CTest keeps only the first entry of the list in tests/e2e.cmake). A test
  // of the box names the variable itself.
  pid_t Start(std::vector<std::string> env) {
    const bool named = std::any_of(env.begin(), env.end(),
                                   [](const std::string& e) { return e.rfind("VARNOK_NO_DIALOG", 0) == 0; });
    if (!named) env.insert(env.begin(), "VARNOK_NO_DIALOG=1");
    return SpawnProcess({program_}, dir_.path(), env, stdoutPath(), dir_.file("stderr.txt"));
  }

 private:
  TempDir dir_;
  std::string program_;
  uintmax_t originalSize_ = 0;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One running program in its own X server.
class Session final : public WindowSession {
 public:
  // layout: the X server's keyboard layout (an XKB name), or "" for its own.
  // env: more entries for the program's environment (as SpawnProcess takes them).
  explicit Session(ProgramCopy& copy, const std::string& layout = "", const std::vector<std::string>& env = {}) {
    if (!layout.empty()) {
      pid_t setter = SpawnProcess({"setxkbmap", "-display", display(), layout}, "", {});
      if (WaitForExit(setter, WaitMs) != 0) throw std::runtime_error("setxkbmap " + layout + " failed");
    }
    std::vector<std::string> all{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11"};
    all.insert(all.end(), env.begin(), env.end());
    Launched(copy.Start(all), StartTimeoutMs);
  }
  std::optional<int> EscapeAndWait() {
    window().KeyDown("Escape");
    return Wait(WaitMs);
  }
};

// Saves with the current tables and waits until both files are complete.
bool SaveAndWait(Session& s, ProgramCopy& copy) {
  std::error_code ec;
  fs::remove(copy.rules(), ec);
  s.ClickAt(SaveButton);
  return WaitFor([&] {
    return fs::exists(copy.rules()) && fs::file_size(copy.program()) == copy.originalSize() + SettingsBlockSize;
  }, WaitMs);
}

}  // namespace

TEST(Window, WithoutADisplayPrintsTheFiveLinesAndEndsWithOne) {
  ProgramCopy copy;
  pid_t pid = copy.Start({"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(WaitForExit(pid, WaitMs), 1);
  std::string out = ReadFileText(copy.stdoutPath());
  ASSERT_EQ(out.rfind("Varnok - editor\r\n", 0), 0u) << out;
  size_t second = out.find("\r\n", 17);
  ASSERT_NE(second, std::string::npos);
  EXPECT_GT(second, 17u) << "the credit line is not empty";
  EXPECT_EQ(out.substr(second), "\r\n\r\nMouse could not be initialized ...\r\n\r\n");
  EXPECT_FALSE(fs::exists(copy.rules()));
}

TEST(Window, AReadOnlyProgramFileStopsTheStartWithCodeFive) {
  ProgramCopy copy;
  fs::permissions(copy.program(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::others_read);
  XvfbServer server;
  ASSERT_TRUE(server.Start()) << server.error();
  pid_t pid = copy.Start({"DISPLAY=" + server.display()});
  EXPECT_EQ(WaitForExit(pid, WaitMs), 5);
  std::string out = ReadFileText(copy.stdoutPath());
  EXPECT_EQ(out.rfind("Runtime error 005 at ", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 3), ".\r\n");
  ProgramWindow window(server.display());
  EXPECT_FALSE(window.WaitForWindow(300)) << "no window may open";
}

// Started from a launcher (no terminal on standard error), the report is shown in a box
// that waits for the user; Enter closes it and the program ends with the report's code.
TEST(Window, AReadOnlyProgramFileShowsTheReportInABoxThatEnterCloses) {
  ProgramCopy copy;
  fs::permissions(copy.program(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::others_read);
  // The box is as wide as its longest line, which holds the program's path (the box does
  // not wrap): on a screen narrower than that it stands partly off the screen, where its
  // pixels cannot be read. The screen gets room for 16 pixels a character.
  const std::string reason = "varnok: " + copy.program() + " is read-only, but the editor stores its tables in";
  const std::string reasonWhole = reason + " its own file, so that file must be writable";
  const int screenWidth = std::max(1280, 16 * static_cast<int>(reasonWhole.size()) + 200);
  XvfbServer server;
  ASSERT_TRUE(server.Start(std::to_string(screenWidth) + "x1024x24")) << server.error();
  pid_t pid = copy.Start({"DISPLAY=" + server.display(), "VARNOK_NO_DIALOG"});
  MessageBoxWindow box(server.display());
  ASSERT_TRUE(box.WaitForBox("Varnok - editor", WaitMs))
      << "no box was shown; running: " << (waitpid(pid, nullptr, WNOHANG) == 0) << "\nstdout: "
      << ReadFileText(copy.stdoutPath()) << "\nstderr: " << ReadFileText(copy.dir().file("stderr.txt"));
  EXPECT_TRUE(box.ShowsLine("Runtime error 005 at LoadSettings.")) << "the report line is not in the box";
  EXPECT_FALSE(box.ShowsLine("Runtime error 002 at LoadSettings.")) << "the reader sees what is not there";
  EXPECT_TRUE(box.ShowsLine(reason)) << "the reason is not in the box";
  SleepMs(300);
  EXPECT_TRUE(box.Open()) << "the box did not wait for the user";
  box.PressKey("Return");
  EXPECT_EQ(WaitForExit(pid, WaitMs), 5);
  EXPECT_EQ(ReadFileText(copy.stdoutPath()), "Runtime error 005 at LoadSettings.\r\n");
}

// A failed Save shows its report in a box; Escape or Enter closes it, neither reaches the
// editor (Escape would quit it), and the editor goes on: Escape in the editor then quits
// with the failed Save's code.
TEST(Window, AFailedSaveShowsItsBoxWhichEscapeAndEnterCloseAndTheEditorGoesOn) {
  ProgramCopy copy;
  fs::create_directory(copy.rules());
  XvfbServer server;
  ASSERT_TRUE(server.Start()) << server.error();
  pid_t pid = copy.Start({"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "VARNOK_NO_DIALOG"});
  ProgramWindow window(server.display());
  ASSERT_TRUE(window.WaitForWindow(StartTimeoutMs));
  ASSERT_TRUE(ClickPastTitle(window, WaitMs));
  int reports = 0;
  for (const char* key : {"Escape", "Return"}) {
    SCOPED_TRACE(key);
    window.PointAtUntilShown(SaveButton.x, SaveButton.y, WaitMs);
    window.Click();
    MessageBoxWindow box(server.display());
    ASSERT_TRUE(box.WaitForBox("Varnok - editor", WaitMs, window.id())) << "no box was shown";
    ++reports;
    EXPECT_TRUE(box.ShowsLine("Runtime error 005 at WriteRules."));
    EXPECT_TRUE(box.ShowsLine("varnok: cannot replace RULES.INI: it is a directory"));
    box.PressKey(key);
    EXPECT_TRUE(WaitFor([&] { return !box.Open(); }, WaitMs)) << "the key did not close the box";
    SleepMs(500);
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the editor ended";
    // The editor draws again.
    EXPECT_TRUE(window.WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 20, 30); }, WaitMs));
  }
  window.KeyDown("Escape");
  EXPECT_EQ(WaitForExit(pid, WaitMs), 5);
  std::string expected;
  for (int i = 0; i < reports; ++i) expected += "Runtime error 005 at WriteRules.\r\n";
  EXPECT_EQ(ReadFileText(copy.stdoutPath()), expected);
  EXPECT_TRUE(fs::is_directory(copy.rules()));
}

TEST(Window, TitleShowsThePictureAndAClickEndsIt) {
  ProgramCopy copy;
  Session s(copy);
  ASSERT_TRUE(s.started()) << "no window appeared";
  // The title: the picture through its own palette, and not a black screen.
  std::set<int> palette;
  auto key = [](Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; };
  for (int i = 0; i < 256; ++i) palette.insert(key(PaletteColour(i)));
  ASSERT_TRUE(s.window().WaitForFrame([&](const std::vector<Rgb>& f) {
    // Scaling may blend a few edge pixels; nearly all must be palette colours.
    int lit = 0, foreign = 0;
    for (Rgb c : f) {
      foreign += !palette.count(key(c));
      lit += c.r + c.g + c.b > 0;
    }
    return lit > 10000 && foreign < 320 * 200 / 50;
  }, WaitMs)) << "the title picture is not shown in its palette";
  EXPECT_FALSE(PanelFrameAt(s.window().Frame(), 20, 30));
  ASSERT_TRUE(s.PastTitle()) << "a click did not end the title screen";
  EXPECT_EQ(s.EscapeAndWait(), 0);
  EXPECT_FALSE(fs::exists(copy.rules())) << "Escape wrote a file";
  EXPECT_EQ(fs::file_size(copy.program()), copy.originalSize());
}

TEST(Window, RoadOfOneEditReachesRulesAndTheNextStart) {
  ProgramCopy copy;
  {
    Session s(copy);
    ASSERT_TRUE(s.OpenLightTankPage());
    ASSERT_TRUE(s.ClickUntil(PriceRow, PromptShown)) << "the price prompt did not open";
    for (const char* key : {"9", "0", "0", "Return"}) s.window().TapKey(key);
    ASSERT_TRUE(s.window().WaitForPromptClosed(WaitMs)) << "the prompt did not close";
    ASSERT_TRUE(SaveAndWait(s, copy));
    s.ClickAt(QuitArea);
    EXPECT_EQ(s.Wait(WaitMs), 0) << ReadFileText(copy.stdoutPath()) << ReadFileText(copy.dir().file("stderr.txt"));
  }
  std::string rules = ReadFileText(copy.rules());
  EXPECT_TRUE(Contains(Section(rules, "[1TNK]"), "Cost=900"));
  EXPECT_EQ(fs::status(copy.rules()).permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none)
      << "RULES.INI must be left without write permission";
  EXPECT_EQ(fs::file_size(copy.program()), copy.originalSize() + SettingsBlockSize);

  // A new start of the same file has the edited table: saving again writes it.
  {
    Session s(copy);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    ASSERT_TRUE(SaveAndWait(s, copy));
    EXPECT_EQ(s.EscapeAndWait(), 0);
  }
  EXPECT_EQ(ReadFileText(copy.rules()), rules);

  // "Defaults" then "Save" brings the default sections back.
  ProgramCopy fresh;
  {
    Session s(fresh);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    ASSERT_TRUE(SaveAndWait(s, fresh));
    EXPECT_EQ(s.EscapeAndWait(), 0);
  }
  {
    Session s(copy);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    s.ClickAt(DefaultsButton);
    ASSERT_TRUE(SaveAndWait(s, copy));
    EXPECT_EQ(s.EscapeAndWait(), 0);
  }
  std::string restored = ReadFileText(copy.rules());
  EXPECT_TRUE(Contains(Section(restored, "[1TNK]"), "Cost=700"));
  EXPECT_EQ(restored, ReadFileText(fresh.rules()));
}

namespace {

constexpr Spot WeaponRow{180, 135};  // "Weapon 1:" on the vehicle page, steps 0..36

// The Light tank's weapon as the program file's stored tables hold it.
int StoredLightTankWeapon(const ProgramCopy& copy) {
  const std::vector<uint8_t> bytes = ReadFileBytes(copy.program());
  VehicleRecord light{};
  const size_t at = bytes.size() - SettingsBlockSize + InfantryBlockSize + sizeof(VehicleRecord);
  std::memcpy(&light, bytes.data() + at, sizeof light);
  return light.Primary;
}

// What the program file is: a replacement is a new file, however quickly it follows.
struct FileIdentity {
  ino_t inode;
  int64_t changedNs;
  auto operator<=>(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_ino, int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
}

}  // namespace

// An ordinary click steps a value once and a hold repeats it; a Save held for a second
// writes once; the title marks tables that differ from the files and loses the mark at a Save.
TEST(Window, AClickStepsOnceAHoldRepeatsAndTheTitleMarksWhatIsUnsaved) {
  ProgramCopy copy;
  Session s(copy);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.PastTitle());
  EXPECT_EQ(s.window().Title(), "Varnok - editor");
  s.ClickAt(VehiclesEntry);
  s.ClickAt(LightTankRow);
  const int before = DefaultVehicles[2].Primary;

  s.ClickAt(WeaponRow);  // held 150 ms
  EXPECT_TRUE(WaitFor([&] { return s.window().Title() == "Varnok - editor *"; }, WaitMs)) << s.window().Title();

  s.window().PointAt(SaveButton.x, SaveButton.y);
  std::set<FileIdentity> seen;
  const auto watch = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (auto id = IdentityOf(copy.program())) seen.insert(*id);
      SleepMs(2);
    }
  };
  watch(100);
  ASSERT_EQ(seen.size(), 1u);
  s.window().Send({"mousedown", "1"});
  watch(1000);
  s.window().Send({"mouseup", "1"});
  watch(300);
  EXPECT_EQ(seen.size(), 2u) << "a Save held for a second replaced the program file " << seen.size() - 1 << " times";
  EXPECT_TRUE(WaitFor([&] { return s.window().Title() == "Varnok - editor"; }, WaitMs)) << s.window().Title();
  EXPECT_EQ(StoredLightTankWeapon(copy), before + 1) << "a 150 ms click stepped more than once";

  s.window().PointAt(WeaponRow.x, WeaponRow.y);
  s.window().Send({"mousedown", "1", "sleep", "0.8", "mouseup", "1"});
  EXPECT_TRUE(WaitFor([&] { return s.window().Title() == "Varnok - editor *"; }, WaitMs)) << s.window().Title();
  SleepMs(300);
  ASSERT_TRUE(SaveAndWait(s, copy));
  const int held = StoredLightTankWeapon(copy) - (before + 1);
  EXPECT_GE(held, 3) << "a 0.8 s hold did not repeat";
  EXPECT_LE(held, 7);
  EXPECT_TRUE(WaitFor([&] { return s.window().Title() == "Varnok - editor"; }, WaitMs)) << s.window().Title();
  EXPECT_EQ(s.EscapeAndWait(), 0);
}

TEST(Window, EscapeAndClosingTheWindowEndWithZeroAndWriteNothing) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "window closed" : "Escape");
    ProgramCopy copy;
    Session s(copy);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    if (close) {
      s.window().RequestClose();
      EXPECT_EQ(s.Wait(WaitMs), 0) << ReadFileText(copy.dir().file("stderr.txt"));
    } else {
      EXPECT_EQ(s.EscapeAndWait(), 0);
    }
    EXPECT_FALSE(fs::exists(copy.rules()));
    EXPECT_EQ(fs::file_size(copy.program()), copy.originalSize());
  }
}

// French and German keyboards: the keys that show "-", "5" and "0" type -50 through the
// real window into the Minigunner's price (its range goes below 0), so does the keypad with
// Num Lock on; Enter still ends an entry, Escape cancels a prompt, however long it is held,
// and ends the program outside one.
TEST(Window, NumbersTypedOnFrenchAndGermanKeyboards) {
  struct Layout {
    const char* name;
    std::vector<const char*> minusFifty;  // X key symbols; xdotool presses the key that types each
  };
  const Layout layouts[] = {
      {"fr", {"minus", "parenleft", "agrave"}},  // the 6, 5 and 0 keys without Shift
      {"de", {"minus", "5", "0"}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ProgramCopy copy;
    Session s(copy, layout.name);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    // The Minigunner's price goes below 0: a minus is taken there.
    ASSERT_TRUE(s.ClickUntil(InfantryEntry, VehicleListShown)) << "the infantry list did not open";
    ASSERT_TRUE(s.ClickUntil(MinigunnerRow, VehiclePageShown)) << "the Minigunner's page did not open";
    auto typePrice = [&](const std::vector<const char*>& keys) {
      ASSERT_TRUE(s.ClickUntil(PriceRow, PromptShown)) << "the price prompt did not open";
      for (const char* key : keys) s.window().TapKey(key);
      ASSERT_TRUE(s.window().WaitForPromptClosed(WaitMs)) << "the prompt did not close";
    };
    auto savedCost = [&] {
      return SaveAndWait(s, copy) ? Section(ReadFileText(copy.rules()), "[E1]") : std::vector<std::string>{};
    };

    std::vector<const char*> keys = layout.minusFifty;
    keys.push_back("Return");
    typePrice(keys);
    EXPECT_TRUE(Contains(savedCost(), "Cost=-50"));

    s.window().TapKey("Num_Lock");
    typePrice({"KP_1", "KP_2", "KP_Enter"});
    s.window().TapKey("Num_Lock");
    EXPECT_TRUE(Contains(savedCost(), "Cost=12"));

    ASSERT_TRUE(s.ClickUntil(PriceRow, PromptShown)) << "the price prompt did not open";
    s.window().TapKey("9");
    s.window().KeyDown("Escape");
    SleepMs(1500);
    EXPECT_TRUE(s.Running()) << "a held Escape that cancelled the prompt ended the program";
    s.window().KeyUp("Escape");
    ASSERT_TRUE(s.window().WaitForPromptClosed(WaitMs)) << "Escape did not close the prompt";
    SleepMs(300);
    ASSERT_TRUE(s.Running());
    EXPECT_TRUE(Contains(savedCost(), "Cost=12")) << "the cancelled prompt changed the price";

    EXPECT_EQ(s.EscapeAndWait(), 0);
  }
}

namespace {

// The pixels of the value colour where the vehicle page shows the price.
std::vector<bool> PriceInk(const std::vector<Rgb>& frame, ProgramWindow& window) {
  std::vector<bool> ink;
  for (int y = 72; y < 80; ++y)
    for (int x = 195; x < 215; ++x) ink.push_back(window.FramePixel(frame, x, y) == PaletteColour(21));
  return ink;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

TEST(Window, ADroppedFileChangesTheOpenPageAndARefusedDropChangesNothing) {
  ProgramCopy copy;
  const std::string good = copy.dir().file("mod rules.ini");  // a blank, sent percent-encoded
  const std::string bad = copy.dir().file("bad.ini");
  WriteText(good, "[1TNK]\r\nCost=900\r\n");
  WriteText(bad, "[1TNK]\r\nCost=950\r\n[E1]\r\nCost=1.5\r\n");
  Session s(copy);
  ASSERT_TRUE(s.OpenLightTankPage());
  ProgramWindow& w = s.window();
  ASSERT_TRUE(w.WaitForFrame([&](const std::vector<Rgb>& f) {
    const std::vector<bool> ink = PriceInk(f, w);
    return std::count(ink.begin(), ink.end(), true) > 10;
  }, WaitMs)) << "the page did not open";
  SleepMs(200);
  const std::vector<bool> at700 = PriceInk(w.Frame(), w);

  ASSERT_TRUE(w.DropFile(good, 160, 100, WaitMs)) << "the window did not take the drop";
  ASSERT_TRUE(w.WaitForFrame([&](const std::vector<Rgb>& f) { return PriceInk(f, w) != at700; }, WaitMs))
      << "the page still shows the old price";
  SleepMs(200);
  const std::vector<bool> at900 = PriceInk(w.Frame(), w);
  const std::string stderrPath = copy.dir().file("stderr.txt");
  EXPECT_TRUE(WaitFor([&] { return ReadFileText(stderrPath).find("Imported mod rules.ini: 1 value changed") !=
                                   std::string::npos; }, WaitMs))
      << ReadFileText(stderrPath);

  ASSERT_TRUE(w.DropFile(bad, 160, 100, WaitMs));
  ASSERT_TRUE(WaitFor([&] { return ReadFileText(stderrPath).find("Import of bad.ini refused") != std::string::npos; },
                      WaitMs))
      << ReadFileText(stderrPath);
  EXPECT_NE(ReadFileText(stderrPath).find("bad.ini line 4: [E1] Cost=1.5: not a whole number"), std::string::npos);
  SleepMs(300);
  EXPECT_EQ(PriceInk(w.Frame(), w), at900) << "a refused drop changed the page";
  EXPECT_FALSE(fs::exists(copy.rules())) << "an import reached the disk";

  ASSERT_TRUE(SaveAndWait(s, copy));
  EXPECT_EQ(s.EscapeAndWait(), 0);
  const std::string rules = ReadFileText(copy.rules());
  // The partial section given: its price, and the keys it left out kept as they were.
  const std::vector<std::string> tank = Section(rules, "[1TNK]");
  EXPECT_TRUE(Contains(tank, "Cost=900"));
  EXPECT_TRUE(Contains(tank, "Primary=75mm"));
  EXPECT_TRUE(Contains(tank, "Prerequisite=WEAP"));
  EXPECT_TRUE(Contains(Section(rules, "[E1]"), "Cost=100"));
}

// The refusal's message box is closed with Escape: the key does not reach the editor, which
// goes on with its tables as they were.
TEST(Window, TheKeyThatClosesTheRefusalBoxDoesNotReachTheEditor) {
  ProgramCopy copy;
  const std::string bad = copy.dir().file("bad.ini");
  WriteText(bad, "[1TNK]\r\nCost=950\r\nSpeed=x\r\n");
  Session s(copy, "", {"VARNOK_NO_DIALOG"});
  ASSERT_TRUE(s.OpenLightTankPage());
  ProgramWindow& w = s.window();
  SleepMs(300);
  const std::vector<bool> before = PriceInk(w.Frame(), w);
  ASSERT_TRUE(w.DropFile(bad, 160, 100, WaitMs));

  // The box is a window of its own, titled with the refusal.
  const std::string title = "Import refused; nothing was changed.";
  const unsigned long box = w.WaitForOtherWindow(title, WaitMs);
  ASSERT_NE(box, 0u) << "no box appeared; " << ReadFileText(copy.dir().file("stderr.txt"));
  const pid_t close = SpawnProcess({"sh", "-c",
                                    "xdotool windowfocus --sync " + std::to_string(box) +
                                        " keydown Escape sleep 0.3 keyup Escape"},
                                   "", {"DISPLAY=" + s.display()});
  ASSERT_EQ(WaitForExit(close, WaitMs), 0);
  ASSERT_TRUE(WaitFor([&] { return w.WaitForOtherWindow(title, 0) == 0; }, WaitMs)) << "the box did not close";

  SleepMs(1000);
  EXPECT_TRUE(s.Running()) << "the Escape that closed the box ended the editor";
  EXPECT_EQ(PriceInk(w.Frame(), w), before);
  EXPECT_NE(ReadFileText(copy.dir().file("stderr.txt")).find("bad.ini line 3: [1TNK] Speed=x: not a whole number"),
            std::string::npos);
  EXPECT_EQ(s.EscapeAndWait(), 0);
  EXPECT_FALSE(fs::exists(copy.rules()));
}

// Typed fast, each key going down before the last comes up, "1209" reaches the price
// whole; quick clicks (press and release at once) end the title, open a category and save.
TEST(Window, FastOverlappingKeysAndQuickClicksAllCount) {
  ProgramCopy copy;
  Session s(copy);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.window().WaitForFrame(PictureShown, WaitMs));
  SleepMs(300);
  s.window().PointAt(152, 92);
  s.window().QuickClick();
  ASSERT_TRUE(s.window().WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 20, 30); }, WaitMs))
      << "a quick click did not end the title";
  auto quickClickAt = [&](Spot spot) {
    s.window().PointAtUntilShown(spot.x, spot.y, WaitMs);
    s.window().QuickClick();
  };
  quickClickAt(VehiclesEntry);
  // The vehicle list's first row panel stands where the category menu has none.
  ASSERT_TRUE(s.window().WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 70, 30); }, WaitMs))
      << "a quick click did not open the vehicle list";
  quickClickAt(LightTankRow);
  ASSERT_TRUE(s.window().WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 140, 30); }, WaitMs))
      << "a quick click did not open the Light tank's page";
  quickClickAt(PriceRow);
  ASSERT_TRUE(s.window().WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 100, 45); }, WaitMs))
      << "the price prompt did not open";
  // A key every 100 ms, each held 120 ms.
  s.window().Send({"keydown", "1", "sleep", "0.1", "keydown", "2", "sleep", "0.02", "keyup", "1",
                   "sleep", "0.08", "keydown", "0", "sleep", "0.02", "keyup", "2", "sleep", "0.08",
                   "keydown", "9", "sleep", "0.02", "keyup", "0", "sleep", "0.1", "keyup", "9"});
  ASSERT_TRUE(s.window().WaitForPromptClosed(WaitMs)) << "the prompt did not close by itself after four places";
  std::error_code ec;
  fs::remove(copy.rules(), ec);
  quickClickAt(SaveButton);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(copy.rules()); }, WaitMs)) << "a quick click on Save saved nothing";
  SleepMs(200);
  EXPECT_TRUE(Contains(Section(ReadFileText(copy.rules()), "[1TNK]"), "Cost=1209"));
  s.window().Send({"key", "Escape"});
  EXPECT_EQ(s.Wait(WaitMs), 0) << "a quick Escape did not end the program";
}

namespace {

// The rows of a label's ink (frame colour `colour`) in columns x1..x2, rows y1..y2.
std::vector<int> InkRows(const std::vector<Rgb>& frame, int x1, int x2, int y1, int y2, int colour) {
  std::vector<int> rows;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (frame[y * 320 + x] == PaletteColour(colour)) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// The arrow of an open list or page: its colour-1 dashes in columns x1..x2, row y.
bool ArrowAt(const std::vector<Rgb>& frame, int x1, int x2, int y) {
  for (int x = x1; x <= x2; ++x)
    if (frame[y * 320 + x] == PaletteColour(1)) return true;
  return false;
}

}  // namespace

// The pointer's centre, 8 pixels right of and below the sprite's corner, on the middle or on
// the top row of a category's label or a list name opens that one, through the real pointer.
TEST(Window, TheCentreOfThePointerOnALabelOpensThatOne) {
  ProgramCopy copy;
  Session s(copy);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.PastTitle());
  ProgramWindow& w = s.window();
  auto restAndRead = [&] {
    w.PointAtUntilShown(250, 120, WaitMs);
    SleepMs(100);
    return w.Frame();
  };
  struct Label {
    const char* name;
    int top;  // the label's cell: label text drawn from this row
    int x1, x2;
  };
  // Categories: the open one's arrow is at row 25 + 10k + 4.
  const Label categories[] = {{"Infantry", 35, 25, 56}, {"Vehicles", 45, 25, 56}, {"Buildings", 55, 25, 60}};
  for (int k = 1; k <= 3; ++k) {
    const Label& label = categories[k - 1];
    const std::vector<int> ink = InkRows(restAndRead(), label.x1, label.x2, label.top, label.top + 7, 31);
    ASSERT_GE(ink.size(), 5u) << label.name;
    for (int row : {ink.front(), ink[ink.size() / 2]}) {
      SCOPED_TRACE(std::string(label.name) + ", centre on row " + std::to_string(row));
      // Another category first, so that each click has something to change.
      s.ClickAt(k == 1 ? VehiclesEntry : InfantryEntry);
      s.ClickAt({(label.x1 + label.x2) / 2 - 8, row - 8});
      EXPECT_TRUE(w.WaitForFrame([&](const std::vector<Rgb>& f) { return ArrowAt(f, 63, 69, 29 + 10 * k); }, WaitMs))
          << "the click did not open " << label.name;
    }
  }
  // Names of the infantry list: the page's arrow points at the row whose page is open.
  s.ClickAt(InfantryEntry);
  ASSERT_TRUE(w.WaitForFrame(VehicleListShown, WaitMs));
  const Label names[] = {{"Attack dog", 9 * 1 + 24, 73, 120}, {"Minigunner", 9 * 2 + 24, 73, 120},
                         {"Grenadier", 9 * 3 + 24, 73, 120}};
  for (int r = 1; r <= 3; ++r) {
    const Label& label = names[r - 1];
    const std::vector<int> ink = InkRows(restAndRead(), label.x1, label.x2, label.top, label.top + 7, 31);
    ASSERT_GE(ink.size(), 5u) << label.name;
    for (int row : {ink.front(), ink[ink.size() / 2]}) {
      SCOPED_TRACE(std::string(label.name) + ", centre on row " + std::to_string(row));
      s.ClickAt({MinigunnerRow.x, 9 * (r == 3 ? 1 : 3) + 20});  // another name first
      s.ClickAt({95 - 8, row - 8});
      EXPECT_TRUE(w.WaitForFrame([&](const std::vector<Rgb>& f) { return ArrowAt(f, 136, 139, label.top + 4); }, WaitMs))
          << "the click did not open " << label.name;
      const std::vector<Rgb> f = w.Frame();
      for (int other = 1; other <= 4; ++other) {
        if (other == r) continue;
        EXPECT_FALSE(ArrowAt(f, 136, 139, 9 * other + 28)) << "row " << other << " is open";
      }
    }
  }
  EXPECT_EQ(s.EscapeAndWait(), 0);
}

// With the box allowed: Quit, Escape and the close button ask while something is unsaved;
// No (Enter, Escape, the button) goes on, Yes ends without writing; nothing unsaved, they end
// at once; where no box may be shown they end at once as well.
TEST(Window, QuitAsksWhileSomethingIsUnsavedAndNoGoesOn) {
  const std::string question = "Quit without saving? Your changes since the last Save will be lost.";
  {
    SCOPED_TRACE("nothing unsaved");
    ProgramCopy copy;
    Session s(copy, "", {"VARNOK_NO_DIALOG"});
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    s.ClickAt(QuitArea);
    EXPECT_EQ(s.Wait(WaitMs), 0);
  }
  // A session with the Light tank's weapon stepped: something unsaved.
  auto edited = [](ProgramCopy& copy, const std::vector<std::string>& env) {
    auto s = std::make_unique<Session>(copy, "", env);
    if (!s->started() || !s->PastTitle()) return std::unique_ptr<Session>();
    s->ClickAt(VehiclesEntry);
    s->ClickAt(LightTankRow);
    s->ClickAt(WeaponRow);
    if (!WaitFor([&] { return s->window().Title() == "Varnok - editor *"; }, WaitMs)) return std::unique_ptr<Session>();
    return s;
  };
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "an edit, ended by the close button" : "an edit, ended by Quit");
    ProgramCopy copy;
    const std::unique_ptr<Session> session = edited(copy, {"VARNOK_NO_DIALOG"});
    ASSERT_TRUE(session) << "the edit did not mark the title";
    Session& s = *session;
    ProgramWindow& w = s.window();
    struct Ask {
      const char* how;
      std::function<void()> ask;
      const char* answer;  // a key, or a button's label
      bool key;
    };
    const Ask asks[] = {
        {"Quit, Enter", [&] { s.ClickAt(QuitArea); }, "Return", true},
        {"Escape, Escape", [&] { w.TapKey("Escape"); }, "Escape", true},
        {"close, No", [&] { w.RequestClose(); }, "No", false},
        {"Quit, No", [&] { s.ClickAt(QuitArea); }, "No", false},
        {close ? "close, Yes" : "Quit, Yes", [&] { close ? w.RequestClose() : s.ClickAt(QuitArea); }, "Yes", false},
    };
    for (const Ask& a : asks) {
      SCOPED_TRACE(a.how);
      a.ask();
      MessageBoxWindow box(s.display());
      ASSERT_TRUE(box.WaitForBox("Varnok - editor", WaitMs, w.id())) << "no question was asked";
      EXPECT_TRUE(box.ShowsLine(question));
      EXPECT_TRUE(box.ShowsLine("Yes"));
      if (a.key)
        box.PressKey(a.answer);
      else
        ASSERT_TRUE(box.ClickText(a.answer));
      EXPECT_TRUE(WaitFor([&] { return !box.Open(); }, WaitMs)) << "the answer did not close the box";
      if (std::string(a.answer) == "Yes") break;
      SleepMs(700);
      ASSERT_TRUE(s.Running()) << "No ended the editor";
      EXPECT_TRUE(w.WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 20, 30); }, WaitMs));
    }
    EXPECT_EQ(s.Wait(WaitMs), 0) << "Yes did not end the editor";
    EXPECT_FALSE(fs::exists(copy.rules()));
    EXPECT_EQ(fs::file_size(copy.program()), copy.originalSize());
  }
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "no box: close" : "no box: Quit");
    ProgramCopy copy;
    const std::unique_ptr<Session> session = edited(copy, {});  // VARNOK_NO_DIALOG=1
    ASSERT_TRUE(session) << "the edit did not mark the title";
    Session& s = *session;
    if (close)
      s.window().RequestClose();
    else
      s.ClickAt(QuitArea);
    EXPECT_EQ(s.Wait(WaitMs), 0);
    EXPECT_FALSE(fs::exists(copy.rules()));
  }
}

// An accepted drop says in a box what it did: its summary, its changes, the key it ignored
// with the one it may mean, and what a Save does with the file's other section. Enter closes
// it and the editor goes on with the new value.
TEST(Window, AnAcceptedDropShowsWhatItDidInABox) {
  ProgramCopy copy;
  const std::string mod = copy.dir().file("mod.ini");
  WriteText(mod, "[General]\r\nGameSpeed=3\r\n[1TNK]\r\nCost=900\r\nCots=5\r\n");
  Session s(copy, "", {"VARNOK_NO_DIALOG"});
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.PastTitle());
  ASSERT_TRUE(s.ClickUntil(VehiclesEntry, VehicleListShown));
  ASSERT_TRUE(s.ClickUntil(LightTankRow, VehiclePageShown));
  ProgramWindow& w = s.window();
  SleepMs(300);
  const std::vector<bool> before = PriceInk(w.Frame(), w);
  ASSERT_TRUE(w.DropFile(mod, 160, 100, WaitMs));
  MessageBoxWindow box(s.display());
  ASSERT_TRUE(box.WaitForBox("Imported; nothing is saved until Save.", WaitMs))
      << "no box appeared; " << ReadFileText(copy.dir().file("stderr.txt"));
  EXPECT_TRUE(box.ShowsLine("Imported mod.ini: 1 value changed,"));
  EXPECT_TRUE(box.ShowsLine("[1TNK] Cost: 700 -> 900"));
  EXPECT_TRUE(box.ShowsLine("mod.ini line 5: [1TNK] Cots= is not a vehicle key; did you mean Cost?"));
  EXPECT_TRUE(box.ShowsLine("mod.ini: its other 1 section is not edited here;"));
  EXPECT_TRUE(box.ShowsLine("--write-into"));
  box.PressKey("Return");
  EXPECT_TRUE(WaitFor([&] { return !box.Open(); }, WaitMs));
  SleepMs(500);
  ASSERT_TRUE(s.Running()) << "the Enter that closed the box reached the editor and ended it";
  EXPECT_NE(PriceInk(w.Frame(), w), before) << "the page still shows the old price";
  // The terminal has the whole report.
  const std::string err = ReadFileText(copy.dir().file("stderr.txt"));
  EXPECT_NE(err.find("[1TNK] Cost: 700 -> 900\n"), std::string::npos) << err;
  ASSERT_TRUE(SaveAndWait(s, copy));
  EXPECT_EQ(s.EscapeAndWait(), 0);
  EXPECT_TRUE(Contains(Section(ReadFileText(copy.rules()), "[1TNK]"), "Cost=900"));
}
