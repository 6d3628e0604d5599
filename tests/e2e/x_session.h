// Test-only driver for the real program in a real window (on a private XvfbServer):
// child processes, the window's pixels read back and input through xdotool.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/xvfb.h"

namespace testing {
class AssertionResult;
}

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Starts a child; stdout (and stderr) go to files when given. Environment: the
// current one with `env` entries ("NAME=value", or "NAME" alone to remove) applied.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::vector<std::string>& env, const std::string& stdoutPath = "",
                   const std::string& stderrPath = "");
// Waits for the child; its exit status, or nullopt on timeout (the child is then killed)
// or when it died of a signal.
std::optional<int> WaitForExit(pid_t pid, int timeoutMs);
void KillProcess(pid_t pid);

// A connection of the test's own to the X server at display, open for the object's life.
// The Display* is kept as void* so that Xlib's macros stay out of the tests.
class XConnection {
 public:
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

 protected:
  std::string display_;
  void* dpy_ = nullptr;  // Display*
};

// The program's window on a server: frame-pixel geometry, pixels and input.
class ProgramWindow : private XConnection {
 public:
  explicit ProgramWindow(const std::string& display) : XConnection(display) {}

  // Waits until a window titled "Varnok - editor" is mapped; false on timeout.
  bool WaitForWindow(int timeoutMs);
  // The 320x200 frame as shown, one colour per frame pixel (sampled at pixel centres).
  std::vector<Rgb> Frame();
  Rgb FramePixel(const std::vector<Rgb>& frame, int x, int y) const { return frame[y * 320 + x]; }
  // Polls Frame() until pred holds; false on timeout.
  bool WaitForFrame(const std::function<bool(const std::vector<Rgb>&)>& pred, int timeoutMs);

  // Puts the pointer sprite's top-left corner (MouseX, MouseY) at (x, y).
  void PointAt(int mouseX, int mouseY);
  // PointAt, again every second, until the frame shows the program's pointer there (a
  // press counts where the program last read the pointer); false after timeoutMs.
  bool PointAtUntilShown(int mouseX, int mouseY, int timeoutMs);
  // Waits until the number prompt has closed and the host pointer stands where the prompt
  // leaves it, (202, 65): the program's warp has reached the X server, and cannot come after
  // the test's next move and take its click elsewhere. False after timeoutMs.
  bool WaitForPromptClosed(int timeoutMs);
  // A short press of the left button where the pointer is.
  void Click();
  // Press and release at once, as a touchpad's tap sends them.
  void QuickClick();
  // One xdotool command chain (keydown, keyup, sleep ...), so that its timings hold.
  void Send(const std::vector<std::string>& commands);
  // Holds a key (xdotool key name) for holdMs, then releases it.
  void TapKey(const std::string& key, int holdMs = 70);
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  // Another viewable window of the server by its exact title (a message box): its id, or 0
  // on timeout.
  unsigned long WaitForOtherWindow(const std::string& title, int timeoutMs);
  // Asks the window to close, as a window manager's close button does.
  void RequestClose();
  // The window's title as the window system has it now ("" if it has none).
  std::string Title();
  // The window's X id, once found.
  unsigned long id() const { return window_; }
  // Drags the file at path onto the window and drops it with the pointer sprite's top-left
  // corner at (mouseX, mouseY), as an XDND source (xdnd_source.cpp); true when the window
  // took the drop and said it is finished with it.
  bool DropFile(const std::string& path, int mouseX, int mouseY, int timeoutMs);

 private:
  void Xdotool(const std::vector<std::string>& args);
  void UpdateGeometry();
  // A frame pixel's position on the root window.
  void FramePointToRoot(int frameX, int frameY, int& rootX, int& rootY) const;
  unsigned long window_ = 0;
  int winX_ = 0, winY_ = 0, winW_ = 0, winH_ = 0;  // client area on the root window
};

// The title picture's palette as 8-bit colours (pointer entries excluded by callers).
Rgb PaletteColour(int index);

// Pointer positions (the sprite's top-left corner) inside the boxes of the screens.
struct Spot {
  int x, y;
};
constexpr Spot InfantryEntry{40, 35};
constexpr Spot VehiclesEntry{40, 45};
constexpr Spot MinigunnerRow{80, 38};  // infantry list row 2
constexpr Spot LightTankRow{80, 38};  // vehicle list row 2: the sprite's centre on the middle of the name
constexpr Spot PriceRow{160, 71};     // "Price:" on the vehicle page
constexpr Spot DefaultsButton{210, 175};
constexpr Spot SaveButton{255, 175};
constexpr Spot QuitArea{290, 175};

// Helpers shared by the real-window tests.
// Ends the title screen with a click and waits for the category panel. The click waits for
// the picture (a press before the title loop runs could pass unseen) and is repeated if
// need be: at (152, 92) the main screen has nothing to press.
bool ClickPastTitle(ProgramWindow& window, int waitMs);
void SleepMs(int ms);
// Polls pred every few milliseconds until it holds or timeoutMs have passed.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs, int pollMs = 30);
// The frame shows a panel's frame colour at (x, y).
bool PanelFrameAt(const std::vector<Rgb>& frame, int x, int y);
// What a click on VehiclesEntry, LightTankRow and PriceRow opens (the list's first row, the
// page's title panel, the number prompt).
bool VehicleListShown(const std::vector<Rgb>& frame);
bool VehiclePageShown(const std::vector<Rgb>& frame);
bool PromptShown(const std::vector<Rgb>& frame);
// The frame shows the program's pointer sprite with its top-left corner at (x, y): the
// program has read the pointer there.
bool PointerShownAt(const std::vector<Rgb>& frame, int x, int y);
// More than a few pixels are lit: a picture is shown, not a black window.
bool PictureShown(const std::vector<Rgb>& frame);
// The key lines of one section of an INI text.
std::vector<std::string> Section(const std::string& text, const std::string& header);

// One running program with its window on an X server of its own, as the real-window tests
// drive it. A session starts the server, then its program (Launch), and waits for the
// window; what is still running at its end is killed.
class WindowSession {
 public:
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  bool started() const { return started_; }
  ProgramWindow& window() { return *window_; }
  const std::string& display() const { return server_.display(); }

  bool PastTitle() { return ClickPastTitle(*window_, SessionWaitMs); }
  // Clicks once the program has drawn its pointer at the spot.
  void ClickAt(Spot s);
  // Clicks and waits until the frame shows what the click opens.
  bool ClickUntil(Spot s, bool (*shown)(const std::vector<Rgb>&));
  // From the program's start to the Light tank's page, as a user clicks there; a failure
  // names the step that did not come.
  testing::AssertionResult OpenLightTankPage();
  bool Running();
  // The program's exit status once it ends within ms (it is killed otherwise).
  std::optional<int> Wait(int ms);

  static constexpr int SessionWaitMs = 20000;

 protected:
  WindowSession();  // the server; throws when it does not start
  ~WindowSession() { EndProgram(); }
  // The program was started as pid: waits up to startTimeoutMs for its window.
  void Launched(pid_t pid, int startTimeoutMs);
  void EndProgram();

 private:
  XvfbServer server_;
  pid_t pid_ = -1;
  std::unique_ptr<ProgramWindow> window_;
  bool started_ = false;
};
