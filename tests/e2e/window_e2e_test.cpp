// The assembled program in a real window under a private X server, driven only
// through the real pointer and keyboard.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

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
  // the variable: CTest keeps only the first entry of the list in tests/e2e.cmake).
  pid_t Start(std::vector<std::string> env) {
    env.push_back("VARNOK_NO_DIALOG=1");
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
class Session {
 public:
  // layout: the X server's keyboard layout (an XKB name), or "" for its own.
  explicit Session(ProgramCopy& copy, const std::string& layout = "") : copy_(copy) {
    if (!server_.Start()) throw std::runtime_error(server_.error());
    if (!layout.empty()) {
      pid_t setter = SpawnProcess({"setxkbmap", "-display", server_.display(), layout}, "", {});
      if (WaitForExit(setter, WaitMs) != 0) throw std::runtime_error("setxkbmap " + layout + " failed");
    }
    pid_ = copy_.Start({"DISPLAY=" + server_.display(), "SDL_VIDEODRIVER=x11"});
    window_ = std::make_unique<ProgramWindow>(server_.display());
    started_ = window_->WaitForWindow(StartTimeoutMs);
  }
  ~Session() {
    if (pid_ > 0) KillProcess(pid_);
  }
  bool started() const { return started_; }
  ProgramWindow& window() { return *window_; }

  bool PastTitle() { return ClickPastTitle(*window_, WaitMs); }
  void ClickAt(Spot s) {
    window_->PointAt(s.x, s.y);
    window_->Click();
  }
  std::optional<int> EscapeAndWait() {
    window_->KeyDown("Escape");
    std::optional<int> code = WaitForExit(pid_, WaitMs);
    pid_ = -1;
    return code;
  }
  bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::optional<int> Wait(int ms) {
    std::optional<int> code = WaitForExit(pid_, ms);
    pid_ = -1;
    return code;
  }

 private:
  ProgramCopy& copy_;
  XvfbServer server_;
  pid_t pid_ = -1;
  std::unique_ptr<ProgramWindow> window_;
  bool started_ = false;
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
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    s.ClickAt(VehiclesEntry);
    s.ClickAt(LightTankRow);
    s.ClickAt(PriceRow);
    ASSERT_TRUE(s.window().WaitForFrame(
        [](const std::vector<Rgb>& f) { return PanelFrameAt(f, 100, 45); }, WaitMs))
        << "the price prompt did not open";
    for (const char* key : {"9", "0", "0", "Return"}) s.window().TapKey(key);
    ASSERT_TRUE(s.window().WaitForFrame(
        [](const std::vector<Rgb>& f) { return !PanelFrameAt(f, 100, 45); }, WaitMs))
        << "the prompt did not close";
    ASSERT_TRUE(SaveAndWait(s, copy));
    s.ClickAt(QuitArea);
    EXPECT_EQ(s.Wait(WaitMs), 0);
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
// real window, so does the keypad with Num Lock on; Enter still ends an entry, Escape
// cancels a prompt, however long it is held, and ends the program outside one.
TEST(Window, NumbersTypedOnFrenchAndGermanKeyboards) {
  struct Layout {
    const char* name;
    std::vector<const char*> minusFifty;  // X key symbols; xdotool presses the key that types each
  };
  const Layout layouts[] = {
      {"fr", {"minus", "parenleft", "agrave"}},  // the 6, 5 and 0 keys without Shift
      {"de", {"minus", "5", "0"}},
  };
  auto panel = [](const std::vector<Rgb>& f) { return PanelFrameAt(f, 100, 45); };
  auto noPanel = [](const std::vector<Rgb>& f) { return !PanelFrameAt(f, 100, 45); };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ProgramCopy copy;
    Session s(copy, layout.name);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.PastTitle());
    s.ClickAt(VehiclesEntry);
    s.ClickAt(LightTankRow);
    auto typePrice = [&](const std::vector<const char*>& keys) {
      s.ClickAt(PriceRow);
      ASSERT_TRUE(s.window().WaitForFrame(panel, WaitMs)) << "the price prompt did not open";
      for (const char* key : keys) s.window().TapKey(key);
      ASSERT_TRUE(s.window().WaitForFrame(noPanel, WaitMs)) << "the prompt did not close";
    };
    auto savedCost = [&] {
      return SaveAndWait(s, copy) ? Section(ReadFileText(copy.rules()), "[1TNK]") : std::vector<std::string>{};
    };

    std::vector<const char*> keys = layout.minusFifty;
    keys.push_back("Return");
    typePrice(keys);
    EXPECT_TRUE(Contains(savedCost(), "Cost=-50"));

    s.window().TapKey("Num_Lock");
    typePrice({"KP_1", "KP_2", "KP_Enter"});
    s.window().TapKey("Num_Lock");
    EXPECT_TRUE(Contains(savedCost(), "Cost=12"));

    s.ClickAt(PriceRow);
    ASSERT_TRUE(s.window().WaitForFrame(panel, WaitMs));
    s.window().TapKey("9");
    s.window().KeyDown("Escape");
    SleepMs(1500);
    EXPECT_TRUE(s.Running()) << "a held Escape that cancelled the prompt ended the program";
    s.window().KeyUp("Escape");
    ASSERT_TRUE(s.window().WaitForFrame(noPanel, WaitMs)) << "Escape did not close the prompt";
    SleepMs(300);
    ASSERT_TRUE(s.Running());
    EXPECT_TRUE(Contains(savedCost(), "Cost=12")) << "the cancelled prompt changed the price";

    EXPECT_EQ(s.EscapeAndWait(), 0);
  }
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
    s.window().PointAt(spot.x, spot.y);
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
  ASSERT_TRUE(s.window().WaitForFrame([](const std::vector<Rgb>& f) { return !PanelFrameAt(f, 100, 45); }, WaitMs))
      << "the prompt did not close by itself after four places";
  std::error_code ec;
  fs::remove(copy.rules(), ec);
  quickClickAt(SaveButton);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(copy.rules()); }, WaitMs)) << "a quick click on Save saved nothing";
  SleepMs(200);
  EXPECT_TRUE(Contains(Section(ReadFileText(copy.rules()), "[1TNK]"), "Cost=1209"));
  s.window().Send({"key", "Escape"});
  EXPECT_EQ(s.Wait(WaitMs), 0) << "a quick Escape did not end the program";
}
