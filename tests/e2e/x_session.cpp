/*
 * Starts programs on an X display, drives them with real pointer and key events through xdotool,
 * and reads the screen back as a 320x200 frame. A window must be found first; its position and
 * size then map frame points to screen pixels for clicks and screen pixels to frame colours for
 * the checks. The tests move on by polling such frames until a known pixel pattern appears or a
 * deadline passes. A session starts its X server on construction, and Launched must follow before
 * a click, since it makes the window object the clicks go through.
 */
#include "e2e/x_session.h"

#include <gtest/gtest.h>

#include "support/frame_png.h"
#include "support/x_client.h"
#include "tools/title_palette.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// Steady time, so a change of the system clock cannot stretch or cut a deadline.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A change of the form NAME=value sets a variable and a bare NAME removes it: {"DISPLAY", "A=b=c"}
// drops DISPLAY and gives A the value b=c, as the split is at the first equals sign. "A=" sets an
// empty value, which is not the same as removing it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const std::string& change : changes) {
    size_t eq = change.find('=');
    if (eq == std::string::npos)
      vars.erase(change);
    else
      vars[change.substr(0, eq)] = change.substr(eq + 1);
  }
  std::vector<std::string> out;
  for (auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

// Returns as soon as the child exists, so a failed start shows up later as an exit code: 126 for a
// working directory that cannot be entered, 127 for a program that cannot be run. The pointer
// arrays refer to the strings in argv and merged and are built before the fork, which leaves the
// child little more than system calls.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::string>& env, const std::string& stdoutPath,
            const std::string& stderrPath) {
  std::vector<std::string> merged = MergedEnvironment(env);
  std::vector<char*> cargv, cenv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const std::string& e : merged) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Its own process group keeps a Ctrl-C meant for the test from reaching the child directly.
    setpgid(0, 0);
    // Nothing started here may outlive a test process that dies early.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal will come; the changed parent id is
    // the remaining sign of it.
    if (getppid() != parent) _exit(127);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    // Truncated at each start, so a file reused for a second run holds the output of that run
    // alone.
    int out = stdoutPath.empty() ? devnull : open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = stderrPath.empty() ? devnull : open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Drops descriptors inherited from the test, such as its X connections. The originals of the
    // redirected files go too; their duplicates at 0 to 2 stay open.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execvpe(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

pid_t SpawnProcess(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::vector<std::string>& env, const std::string& stdoutPath,
                   const std::string& stderrPath) {
  return Spawn(argv, cwd, env, stdoutPath, stderrPath);
}

// Gives the exit code of a normal end. The result is empty after a death by signal, for a process
// that was already reaped, and on timeout, when the process is killed first. In each case the pid
// must not be used again.
std::optional<int> WaitForExit(pid_t pid, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    if (r < 0) return std::nullopt;
    if (NowMs() > end) {
      KillProcess(pid);
      return std::nullopt;
    }
    SleepMs(10);
  }
}

void KillProcess(pid_t pid) {
  // To kill(), 0 means the caller's whole process group and -1 every process it may signal, so an
  // unset pid must stop here.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status;
  // SIGKILL cannot be caught, so this blocking wait is expected to be short; it reaps the child,
  // which would otherwise stay as a zombie.
  waitpid(pid, &status, 0);
}

XConnection::XConnection(const std::string& display) : display_(display), dpy_(OpenTestDisplay(display)) {}

XConnection::~XConnection() { XCloseDisplay(static_cast<Display*>(dpy_)); }

namespace {
// Searches depth first through the whole tree, because a program's window need not be a direct
// child of the root. A window with the right name that is not yet viewable is passed over, and its
// children are still searched.
Window FindByName(Display* dpy, Window w, const char* name) {
  char* wname = nullptr;
  if (XFetchName(dpy, w, &wname) && wname) {
    bool match = std::strcmp(wname, name) == 0;
    XFree(wname);
    XWindowAttributes attr;
    if (match && XGetWindowAttributes(dpy, w, &attr) && attr.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = FindByName(dpy, children[i], name);
    if (children) XFree(children);
  }
  return found;
}
}  // namespace

std::string ProgramWindow::Title() {
  Display* dpy = static_cast<Display*>(dpy_);
  char* name = nullptr;
  std::string title;
  if (window_ && XFetchName(dpy, window_, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

// The title matters only for this search. The id is kept afterwards, so a later change to "Varnok
// - editor *" does not lose the window.
bool ProgramWindow::WaitForWindow(int timeoutMs) {
  Display* dpy = static_cast<Display*>(dpy_);
  int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    window_ = FindByName(dpy, DefaultRootWindow(dpy), "Varnok - editor");
    if (window_) {
      UpdateGeometry();
      // The size is zero if the window vanished after it was found; the search then starts again.
      if (winW_ > 0 && winH_ > 0) return true;
    }
    SleepMs(50);
  }
  return false;
}

namespace {
// A top-level window by its title in any encoding (a message box names itself in UTF-8,
// which XFetchName does not read).
Window FindTopLevelByTitle(Display* dpy, const std::string& title) {
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && !found; ++i) {
    XTextProperty name;
    if (XGetWMName(dpy, children[i], &name) && name.value) {
      // The raw property bytes are compared over their stated length, without decoding them.
      if (std::string(reinterpret_cast<const char*>(name.value), name.nitems) == title) found = children[i];
      XFree(name.value);
    }
  }
  if (children) XFree(children);
  return found;
}
}  // namespace

unsigned long ProgramWindow::WaitForOtherWindow(const std::string& title, int timeoutMs) {
  Display* dpy = static_cast<Display*>(dpy_);
  const int64_t end = NowMs() + timeoutMs;
  // Looks once before testing the time, so a timeout of 0 means a single look without a sleep.
  do {
    if (Window w = FindTopLevelByTitle(dpy, title)) return w;
    if (timeoutMs > 0) SleepMs(50);
  } while (NowMs() < end);
  return 0;
}

void ProgramWindow::UpdateGeometry() {
  Display* dpy = static_cast<Display*>(dpy_);
  XWindowAttributes attr;
  Window child;
  // The attributes give a position relative to the parent window, so the client area's corner is
  // translated to root coordinates. A zero size marks failure for the callers.
  if (!XGetWindowAttributes(dpy, window_, &attr) ||
      !XTranslateCoordinates(dpy, window_, DefaultRootWindow(dpy), 0, 0, &winX_, &winY_, &child)) {
    winW_ = winH_ = 0;
    return;
  }
  winW_ = attr.width;
  winH_ = attr.height;
}

namespace {
// The largest centred 4:3 rectangle of a w x h client area.
void FrameRect(int w, int h, double& ox, double& oy, double& fw, double& fh) {
  // An 800x480 area gives min(800, 640) = 640 wide and 480 high, with 80 pixels left free on
  // either side and none above or below.
  fw = std::min<double>(w, h * 4.0 / 3.0);
  fh = fw * 3.0 / 4.0;
  ox = (w - fw) / 2.0;
  oy = (h - fh) / 2.0;
}
}  // namespace

std::vector<Rgb> ProgramWindow::Frame() {
  Display* dpy = static_cast<Display*>(dpy_);
  UpdateGeometry();
  std::vector<Rgb> frame(320 * 200, Rgb{0, 0, 0});
  if (winW_ <= 0 || winH_ <= 0) return frame;
  // Read from the root window, so the result is what the screen shows there, including another
  // window on top.
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), winX_, winY_, winW_, winH_, AllPlanes, ZPixmap);
  if (!img) return frame;
  double ox, oy, fw, fh;
  FrameRect(winW_, winH_, ox, oy, fw, fh);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // Samples the centre of each frame pixel. In a 640x480 window a frame pixel is 2 wide and
      // 2.4 high, so (10, 10) is read at (21, 25).
      int wx = static_cast<int>(ox + (x + 0.5) * fw / 320.0);
      int wy = static_cast<int>(oy + (y + 0.5) * fh / 200.0);
      unsigned long p = XGetPixel(img, wx, wy);
      frame[y * 320 + x] = Rgb{static_cast<uint8_t>((p >> 16) & 0xFF),
                               static_cast<uint8_t>((p >> 8) & 0xFF), static_cast<uint8_t>(p & 0xFF)};
    }
  XDestroyImage(img);
  return frame;
}

bool ProgramWindow::WaitForFrame(const std::function<bool(const std::vector<Rgb>&)>& pred,
                                 int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  do {
    if (pred(Frame())) return true;
    SleepMs(40);
  } while (NowMs() < end);
  return false;
}

void ProgramWindow::Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = SpawnProcess(argv, "", {"DISPLAY=" + display_});
  // An empty result, from a timeout or a signal, also differs from 0 and throws. Waiting here
  // keeps the events of successive calls in order.
  if (WaitForExit(pid, 10000) != 0) throw std::runtime_error("xdotool failed");
}

// Uses the same formula as Frame, so a click lands on the very pixel that Frame samples. It relies
// on the stored geometry, which the callers refresh first.
void ProgramWindow::FramePointToRoot(int frameX, int frameY, int& rootX, int& rootY) const {
  double ox, oy, fw, fh;
  FrameRect(winW_, winH_, ox, oy, fw, fh);
  rootX = winX_ + static_cast<int>(ox + (frameX + 0.5) * fw / 320.0);
  rootY = winY_ + static_cast<int>(oy + (frameY + 0.5) * fh / 200.0);
}

void ProgramWindow::PointAt(int mouseX, int mouseY) {
  UpdateGeometry();
  // The host pointer marks the sprite's centre, 8 pixels right of and below MouseX/MouseY.
  int rx = 0, ry = 0;
  // For (152, 92) the target is frame point (160, 100), which is (321, 241) within a 640x480
  // window.
  FramePointToRoot(mouseX + 8, mouseY + 8, rx, ry);
  Xdotool({"mousemove", std::to_string(rx), std::to_string(ry)});
  SleepMs(60);
}

bool ProgramWindow::PointAtUntilShown(int mouseX, int mouseY, int timeoutMs) {
  // On a loaded machine a click sent right after a move can reach the program in the same
  // frame as the move, and count where the pointer was before.
  const int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    PointAt(mouseX, mouseY);
    // A try lasts at most a second, or whatever is left of the total, before the pointer is sent
    // again.
    const int wait = static_cast<int>(std::min<int64_t>(1000, std::max<int64_t>(0, end - NowMs())));
    if (WaitForFrame([&](const std::vector<Rgb>& f) { return PointerShownAt(f, mouseX, mouseY); }, wait))
      return true;
  }
  return false;
}

// Waits for two things under one deadline: the prompt's frame is gone, and the pointer has arrived
// at the place for (202, 65). Returning after the first alone could let the caller's next move
// collide with that jump.
bool ProgramWindow::WaitForPromptClosed(int timeoutMs) {
  const int64_t end = NowMs() + timeoutMs;
  if (!WaitForFrame([](const std::vector<Rgb>& f) { return !PromptShown(f); }, timeoutMs)) return false;
  Display* dpy = static_cast<Display*>(dpy_);
  return WaitFor([&] {
    UpdateGeometry();
    int rx = 0, ry = 0;
    FramePointToRoot(202 + 8, 65 + 8, rx, ry);
    Window root, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // Within about a frame pixel: the program rounds its window coordinates.
    return XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask) &&
           std::abs(x - rx) <= 4 && std::abs(y - ry) <= 4;
  }, static_cast<int>(std::max<int64_t>(0, end - NowMs())));
}

void ProgramWindow::Click() {
  // Long enough for a frame to see it under load, short of the hold that repeats a step.
  Xdotool({"mousedown", "1"});
  SleepMs(150);
  Xdotool({"mouseup", "1"});
  SleepMs(120);
}

// Press and release come from one xdotool run, with no deliberate hold between them.
void ProgramWindow::QuickClick() {
  Xdotool({"click", "1"});
  SleepMs(60);
}

void ProgramWindow::Send(const std::vector<std::string>& commands) {
  // With --sync xdotool waits for the focus to arrive before it goes on; the commands follow in
  // the same run.
  std::vector<std::string> args{"windowfocus", "--sync", std::to_string(window_)};
  args.insert(args.end(), commands.begin(), commands.end());
  Xdotool(args);
}

void ProgramWindow::TapKey(const std::string& key, int holdMs) {
  KeyDown(key);
  SleepMs(holdMs);
  KeyUp(key);
  // Separates this key from the next one, so that two taps of the same digit count as two.
  SleepMs(250);
}

void ProgramWindow::KeyDown(const std::string& key) {
  // Key events go to the focused window, so the focus is set first. A KeyUp has to follow, since
  // the X server otherwise holds the key down.
  Xdotool({"windowfocus", "--sync", std::to_string(window_)});
  Xdotool({"keydown", key});
}

void ProgramWindow::KeyUp(const std::string& key) { Xdotool({"keyup", key}); }

void ProgramWindow::RequestClose() {
  Display* dpy = static_cast<Display*>(dpy_);
  SendWindowClose(dpy, window_);
  // Xlib buffers requests; without the flush the message could wait until the next call on this
  // connection. The program may still be running on return.
  XFlush(dpy);
}

Rgb PaletteColour(int i) {
  // Stored 8-bit component -> 6-bit video value -> shown widened.
  static const std::array<StoredColour, 256> stored = TitlePalette();
  // Dropping the two low bits makes stored 252 to 255 all become 63 before widening, so a
  // comparison with the raw stored colour could fail.
  auto shown = [&](int c) { return WidenComponent(static_cast<uint8_t>(stored[i][c] >> 2)); };
  return Rgb{shown(0), shown(1), shown(2)};
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WaitFor(const std::function<bool()>& pred, int timeoutMs, int pollMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    SleepMs(pollMs);
  }
  // One last check after the deadline catches a change during the final sleep, and makes a timeout
  // of 0 test once.
  return pred();
}

// A single pixel in the exact colour of palette entry 95 stands for a whole screen; the screens
// are told apart by where that pixel is looked for.
bool PanelFrameAt(const std::vector<Rgb>& frame, int x, int y) {
  return frame[y * 320 + x] == PaletteColour(95);
}

bool VehicleListShown(const std::vector<Rgb>& frame) { return PanelFrameAt(frame, 70, 30); }
bool VehiclePageShown(const std::vector<Rgb>& frame) { return PanelFrameAt(frame, 140, 30); }
bool PromptShown(const std::vector<Rgb>& frame) { return PanelFrameAt(frame, 100, 45); }

bool PointerShownAt(const std::vector<Rgb>& frame, int x, int y) {
  // The largest position that fits is (303, 183). Beyond it the answer is false, so
  // PointAtUntilShown runs to its timeout there.
  if (x < 0 || y < 0 || x + 16 >= 320 || y + 16 >= 200) return false;
  // The outer ring's ends, one palette entry (cycled through greens and blues).
  const Rgb ring = frame[y * 320 + x + 8];
  // The colour may differ between frames, but the four ends must agree within one. For (152, 92)
  // they are (160, 92), (160, 108), (152, 100) and (168, 100).
  return ring.r == 0 && ring.g + ring.b > 0 && frame[(y + 16) * 320 + x + 8] == ring &&
         frame[(y + 8) * 320 + x] == ring && frame[(y + 8) * 320 + x + 16] == ring;
}

bool PictureShown(const std::vector<Rgb>& frame) {
  int lit = 0;
  for (Rgb c : frame) lit += c.r + c.g + c.b > 0;
  // More than 10000 of the 64000 pixels must be lit, so a few bright spots on black do not count
  // as a picture.
  return lit > 10000;
}

// Returns the lines after the header up to an empty line, a line without CRLF or the end:
// "[A]\r\nx=1\r\n\r\n" gives {"x=1"}. A missing header gives an empty list.
std::vector<std::string> Section(const std::string& text, const std::string& header) {
  std::vector<std::string> lines;
  size_t at = text.find(header + "\r\n");
  if (at == std::string::npos) return lines;
  at += header.size() + 2;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool ClickPastTitle(ProgramWindow& window, int waitMs) {
  // The result is not needed: the clicks are tried anyway, and the panel's appearance decides.
  window.WaitForFrame(PictureShown, waitMs);
  window.PointAt(152, 92);
  for (int attempt = 0; attempt < 5; ++attempt) {
    window.Click();
    if (window.WaitForFrame([](const std::vector<Rgb>& f) { return PanelFrameAt(f, 20, 30); }, waitMs / 5))
      return true;
  }
  return false;
}

// The server runs before a derived constructor's body, which needs the display name to start its
// program.
WindowSession::WindowSession() {
  if (!server_.Start()) throw std::runtime_error(server_.error());
}

// Takes over the pid, which EndProgram later kills. The window object exists even if no window
// appeared, so callers must check started_.
void WindowSession::Launched(pid_t pid, int startTimeoutMs) {
  pid_ = pid;
  window_ = std::make_unique<ProgramWindow>(server_.display());
  started_ = window_->WaitForWindow(startTimeoutMs);
}

void WindowSession::EndProgram() {
  if (pid_ > 0) KillProcess(pid_);
  // Makes a second call harmless and keeps a reused process number from being killed.
  pid_ = -1;
}

void WindowSession::ClickAt(Spot s) {
  // A timeout here does not stop the click; the caller notices through the missing effect.
  window_->PointAtUntilShown(s.x, s.y, SessionWaitMs);
  window_->Click();
}

// Clicks once and then only waits, as a second click could act on the screen the first one opened.
bool WindowSession::ClickUntil(Spot s, bool (*shown)(const std::vector<Rgb>&)) {
  ClickAt(s);
  return window_->WaitForFrame(shown, SessionWaitMs);
}

// Each step needs the screen opened by the one before, so the first failure is returned with its
// own message.
testing::AssertionResult WindowSession::OpenLightTankPage() {
  if (!started_) return testing::AssertionFailure() << "no window appeared";
  if (!PastTitle()) return testing::AssertionFailure() << "a click did not end the title screen";
  if (!ClickUntil(VehiclesEntry, VehicleListShown)) return testing::AssertionFailure() << "the vehicle list did not open";
  if (!ClickUntil(LightTankRow, VehiclePageShown))
    return testing::AssertionFailure() << "the Light tank's page did not open";
  return testing::AssertionSuccess();
}

// If the program has ended, this call reaps it and drops its exit code; a later Wait then returns
// an empty result.
bool WindowSession::Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

std::optional<int> WindowSession::Wait(int ms) {
  std::optional<int> code = WaitForExit(pid_, ms);
  pid_ = -1;
  return code;
}
