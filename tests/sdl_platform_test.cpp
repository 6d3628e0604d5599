// The SDL backend in a real window on a private virtual X server: what the window
// shows, how the host pointer and keyboard reach the program, closing, pacing.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "hosts/sdl/sdl_platform.h"
#include "hosts/core/sdl_scancodes.h"
#include "screen/frames.h"
#include "screen/pointer.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <SDL2/SDL.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include "support/x_client.h"
// clang-format on

// The GL driver keeps allocations past its unloading, where they cannot be told
// apart from leaks; closing the window must also end with exit code 0 under ASan.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// Find compares window names with this text exactly, so it has to equal the title the backend
// gives its window. Otherwise SetUp waits out its five seconds and each test of the fixture fails
// there.
constexpr const char* Title = "Varnok - editor";
// About 14.27 ms for one retrace. The pacing test multiplies this to get the shortest time a run
// of calls may take.
constexpr double RetracePeriodMs = 1000.0 / 70.086;

// True when the command exits with status 0. std::system waits for the command to end, so a call
// from the main thread handles no host events meanwhile; what xdotool causes is picked up by a
// later platform call.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Polls done() while the platform keeps handling host events.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  // The steady clock keeps the deadline right even if the system time is changed during the wait.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the deadline, so one that already holds returns true without
  // any delay, and the last delay is still followed by a test. The condition may run many times,
  // so whatever it changes must bear repetition.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    ::DelayMs(10);
  }
  return true;
}

// A picture of a window, stored row by row from the top left. A failed grab leaves width and
// height 0 and no pixels; At checks no range, so compare the size before reading a pixel.
struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// A connection of the test's own to the X server: finding, reading and closing windows.
class XClient {
 public:
  // XOpenDisplay gives null when the server cannot be reached. The other methods hand display_
  // straight to Xlib, so ok() has to be asked before any of them is used.
  explicit XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~XClient() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  ::Window Find(const char* title) {
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    // Makes the server work through this connection's earlier requests first, so the window tree
    // read next is up to date.
    XSync(display_, False);
    // Looks at the direct children of the root window and no deeper. Under a window manager that
    // puts windows into frames of its own, the program's window would lie one level down and would
    // not be found.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      // A window without a name fails here and is passed over. The name belongs to the caller once
      // fetched, so it is freed whether or not it matched.
      if (XFetchName(display_, children[i], &name) && name) {
        if (std::string(name) == title) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // IsViewable asks more than being mapped: the window's ancestors must be mapped too. Grab
  // depends on this state, since XGetImage refuses a window that is not viewable.
  bool Viewable(::Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
  }

  std::pair<int, int> Size(::Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
  }

  // The size counts as fixed when a minimum and a maximum are both given and agree in both
  // directions, as with 960x720 for each. A minimum of 320x240 with no maximum leaves the window
  // resizable, and so does a window with no hints.
  bool Resizable(::Window window) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display_, window, &hints, &supplied)) return true;
    bool fixed = (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
                 hints.min_height == hints.max_height;
    return !fixed;
  }

  // Reads the window's pixels from the server, so it shows what really arrived there and not what
  // the backend meant to draw. An unknown size or a failed XGetImage gives an empty Capture, which
  // callers recognise by its width.
  Capture Grab(::Window window) {
    Capture capture;
    auto [width, height] = Size(window);
    if (width <= 0 || height <= 0) return capture;
    XImage* image = XGetImage(display_, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return capture;
    capture.width = width;
    capture.height = height;
    capture.rgb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        unsigned long pixel = XGetPixel(image, x, y);
        // The count of trailing zero bits is the shift that brings a channel down to bit 0: with a
        // mask of 0xFF0000 it is 16, and pixel 0x2882FF gives red 0x28. The masks must not be
        // zero, and the channels are not rescaled, so 0xRRGGBB comes out when each mask is eight
        // bits wide.
        uint32_t red = (pixel & image->red_mask) >> __builtin_ctzl(image->red_mask);
        uint32_t green = (pixel & image->green_mask) >> __builtin_ctzl(image->green_mask);
        uint32_t blue = (pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
        capture.rgb[static_cast<size_t>(y) * width + x] = red << 16 | green << 8 | blue;
      }
    }
    // Frees the pixel data together with the image structure; no separate XFree is needed.
    XDestroyImage(image);
    return capture;
  }

  // The position is relative to the window's top-left corner, as are the moves made with xdotool's
  // --window option, so both can be compared without conversion. It may be negative or beyond the
  // size when the pointer is outside.
  std::pair<int, int> Pointer(::Window window) {
    ::Window root, child;
    int rootX, rootY, x = -1, y = -1;
    unsigned mask;
    XQueryPointer(display_, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return {x, y};
  }

  // The minimum size the window asks the window manager for; 0x0 without one.
  std::pair<int, int> MinimumSize(::Window window) {
    XSizeHints hints{};
    long supplied = 0;
    // The minimum fields mean something only if PMinSize is set, so the flag is tested as well as
    // the call's result.
    if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) return {0, 0};
    return {hints.min_width, hints.min_height};
  }

  // The window's icon as the window manager reads it: width, height, then ARGB pixels.
  std::vector<unsigned long> Icon(::Window window) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> icon;
    // The length limit counts 32-bit units, so up to 65536 values are read; the icon expected here
    // needs 2 + 34 * 34 = 1158. The atom is looked up without forcing its creation conditions, and
    // a missing property comes back with no data, which leaves the vector empty.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1 << 16, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      // Xlib hands out format 32 properties as an array of unsigned long, even where a long has 64
      // bits. Reading them as uint32_t would split each value in two there.
      auto* values = reinterpret_cast<unsigned long*>(data);
      icon.assign(values, values + count);
    }
    if (data) XFree(data);
    return icon;
  }

  // Sets the focus directly at the server. The window must be viewable or the server answers with
  // an error. After the sync the server has made the change, but SDL learns of it only when it
  // next handles events, so callers wait for that.
  void Focus(::Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // What a window manager sends when the user closes the window.
  void RequestClose(::Window window) {
    SendWindowClose(display_, window);
    XSync(display_, False);
  }

 private:
  ::Display* display_;
};

// The test picture: a red border, a blue-grey field, a band of one-pixel columns
// and a block of one-pixel rows in white and blue.
enum : uint8_t { Black = 0, Border = 1, Field = 2, White = 3, Blue = 4 };
// The colours PatternFaults expects, and they must agree with the palette in ShowPattern. FieldRgb
// is 40, 130 and 255 in hexadecimal: 0x28, 0x82, 0xFF.
constexpr uint32_t BorderRgb = 0xFF0000, FieldRgb = 0x2882FF, WhiteRgb = 0xFFFFFF, BlueRgb = 0x0000FF;

// The border is tested first, so it wins at the edges. In the column band odd x is white and even
// x blue, as 21 and 22 are; in the row block the same holds for y. PatternFaults has these
// coordinates written into its checks, so both must change together.
uint8_t PatternAt(int x, int y) {
  if (x == 0 || y == 0 || x == ScreenWidth - 1 || y == ScreenHeight - 1) return Border;
  if (y >= 100 && y < 120 && x >= 20 && x < 300) return x % 2 ? White : Blue;
  if (y >= 140 && y < 180 && x >= 100 && x < 140) return y % 2 ? White : Blue;
  return Field;
}

// One palette index per pixel, row after row without padding: the layout that CopyToScreen is
// given throughout these tests.
std::vector<uint8_t> PatternFrame() {
  std::vector<uint8_t> frame(FrameSize);
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) frame[y * ScreenWidth + x] = PatternAt(x, y);
  return frame;
}

// Palette components run from 0 to 63, so 63 is full brightness. The backend must be set and the
// graphics mode on, which the fixture's SetUp has done.
void ShowPattern() {
  ::SetPaletteEntry(Border, 63, 0, 0);
  ::SetPaletteEntry(Field, 10, 32, 63);  // widens to 40, 130, 255
  ::SetPaletteEntry(White, 63, 63, 63);
  ::SetPaletteEntry(Blue, 0, 0, 63);
  std::vector<uint8_t> frame = PatternFrame();
  ::CopyToScreen(frame.data());
}

// Where the picture lies inside the window, in host pixels. The right and bottom edges, x + w and
// y + h, are just outside it.
struct PictureRect {
  int x, y, w, h;
};

// Window position of the centre of frame pixel (fx, fy).
int CentreX(const PictureRect& r, int fx) { return r.x + static_cast<int>((fx + 0.5) * r.w / ScreenWidth); }
// Adding one half aims at the middle of the enlarged pixel, away from edges where neighbours may
// blend. Frame row 20 in a picture 600 high at y 0 gives 20.5 * 3 = 61.5, so 61, the middle of
// host rows 60 to 62.
int CentreY(const PictureRect& r, int fy) { return r.y + static_cast<int>((fy + 0.5) * r.h / ScreenHeight); }

// Meant for the striped areas alone: whatever is not exactly white or blue counts as a blend
// there, the field colour included.
bool Mixed(uint32_t rgb) { return rgb != WhiteRgb && rgb != BlueRgb; }

// Everything that is wrong with how capture shows the pattern in rectangle r.
std::vector<std::string> PatternFaults(const Capture& capture, const PictureRect& r) {
  // An empty list means the picture is right, which lets callers poll until it is. The rectangle
  // must lie inside the capture, because the checks below read its corners and inner points
  // without a range test.
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what, int x, int y) {
    char text[160];
    std::snprintf(text, sizeof text, "%s at (%d, %d): %06X", what.c_str(), x, y, capture.At(x, y));
    faults.push_back(text);
  };
  // Counts the lit pixels outside the picture but describes just the first. The counter stands
  // last in the condition, so it rises only for a pixel that is both outside and not black; 500
  // such pixels give one position and one total instead of 500 lines.
  int lit = 0;
  for (int y = 0; y < capture.height; ++y)
    for (int x = 0; x < capture.width; ++x)
      if ((x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h) && capture.At(x, y) != 0 && lit++ == 0)
        fault("bar not black", x, y);
  if (lit > 1) faults.push_back(std::to_string(lit) + " bar pixels not black");

  // The four outermost pixels must show the border's pure red. A picture shifted or sized wrongly
  // by a single host pixel shows up here: at 960x720 the last one is (959, 719).
  for (auto [x, y] :
       {std::pair{r.x, r.y}, {r.x + r.w - 1, r.y}, {r.x, r.y + r.h - 1}, {r.x + r.w - 1, r.y + r.h - 1}})
    if (capture.At(x, y) != BorderRgb) fault("corner not border red", x, y);
  // Four points clear of the border, the column band and the row block. Frame point (40, 180), for
  // example, is just below the block's last row, 179, and left of it as well.
  for (auto [fx, fy] : {std::pair{160, 50}, {40, 180}, {300, 60}, {5, 5}})
    if (capture.At(CentreX(r, fx), CentreY(r, fy)) != FieldRgb)
      fault("field colour wrong", CentreX(r, fx), CentreY(r, fy));

  // One-pixel columns and rows: at most one blended host pixel per boundary.
  int row = CentreY(r, 110), mixedColumns = 0;
  // From the centre of column 21 to that of column 298 there are 277 boundaries, hence the limit
  // of 298 - 21. Starting and ending one column inside the band, which covers 20 to 299, keeps the
  // field colour beside it from being counted as a blend.
  for (int x = CentreX(r, 21); x <= CentreX(r, 298); ++x) mixedColumns += Mixed(capture.At(x, row));
  if (mixedColumns > 298 - 21)
    faults.push_back("columns blurred: " + std::to_string(mixedColumns) + " mixed pixels");
  // The same count for rows, down frame column 120, which runs through the block of rows 140 to
  // 179. Rows 141 to 178 have 37 boundaries between their centres.
  int column = CentreX(r, 120), mixedRows = 0;
  for (int y = CentreY(r, 141); y <= CentreY(r, 178); ++y) mixedRows += Mixed(capture.At(column, y));
  if (mixedRows > 178 - 141) faults.push_back("rows blurred: " + std::to_string(mixedRows) + " mixed pixels");
  // The counts above would also accept stripes with the two colours exchanged, so one odd and one
  // even column are compared with their own colours.
  if (capture.At(CentreX(r, 21), row) != WhiteRgb || capture.At(CentreX(r, 22), row) != BlueRgb)
    fault("column colours wrong", CentreX(r, 21), row);
  return faults;
}

// Puts each entry on its own line for a failure message.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One X server serves the whole suite, while each test gets a new connection, a new SdlPlatform
// and a new window. Tests therefore share the server's state, such as pointer position, held keys
// and lock keys, and have to put back what the next one relies on.
class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Xlib wants this call ahead of its others, so it comes before anything that opens a display.
    XInitThreads();  // the delay test reads the window from a second thread
    server_ = new XvfbServer;
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // In this style the child of an EXPECT_EXIT starts the test program again and runs the same
    // test up to that statement. It thus goes through SetUp itself and has its own window and
    // connection, not copies of the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A server that could not be started shows itself here as an empty display name;
    // SetUpTestSuite does not look at the result of Start.
    ASSERT_FALSE(server_->display().empty()) << server_->error();
    // SDL finds the X server through this variable, so it must be set before the platform starts
    // its video side. The test's own connection names the display directly.
    setenv("DISPLAY", server_->display().c_str(), 1);
    x_ = std::make_unique<XClient>(server_->display());
    ASSERT_TRUE(x_->ok());
    platform_ = std::make_unique<SdlPlatform>();
    // The backend is registered as a plain pointer and the fixture keeps ownership, so TearDown
    // has to take the registration back.
    SetPlatformBackend(platform_.get());
    // MouseReset gives 0 when no window system can be reached, as the test without a display
    // shows. A nonzero value is therefore also the sign that the backend found this server.
    ASSERT_NE(::MouseReset(), 0);
    ASSERT_TRUE(MousePresent);
    ::SetVideoMode(0x13);
    // Opening a window is complete only when the server has mapped it, some time after
    // SetVideoMode returns. Its id is kept in window_, which the helpers below use.
    ASSERT_TRUE(WaitFor([&] {
      window_ = x_->Find(Title);
      return window_ != 0 && x_->Viewable(window_);
    })) << "no window titled "
        << Title;
    // At the screen's corner every size tried fits on the screen, so it can be read back.
    ASSERT_TRUE(Shell("xdotool windowmove " + Id() + " 0 0"));
  }

  // This runs even if SetUp gave up halfway, hence the test for a platform. Text mode comes first,
  // while the backend is still there to close its window; the test's own connection goes last.
  void TearDown() override {
    if (platform_) ::SetVideoMode(3);
    platform_.reset();
    SetPlatformBackend(nullptr);
    x_.reset();
  }

  // xdotool accepts a window id in decimal.
  std::string Id() const { return std::to_string(window_); }

  // Gives the window the keyboard; the SDL side of it once SDL has noticed.
  SDL_Window* FocusWindow() {
    SDL_Window* focused = nullptr;
    if (!Shell("xdotool mousemove --window " + Id() + " 480 360")) return nullptr;
    x_->Focus(window_);
    // The lambda stores what it sees, so after a timeout focused is still null. The result of
    // WaitFor needs no look; callers test the pointer instead.
    WaitFor([&] { return (focused = SDL_GetKeyboardFocus()) != nullptr; }, 2000);
    return focused;
  }

  // Returns once the server reports the new size, which can be before the backend has redrawn, so
  // tests that look at pixels still have to poll. A failed ASSERT leaves this helper, not the test
  // that called it.
  void Resize(int width, int height) {
    ASSERT_TRUE(
        Shell("xdotool windowsize " + Id() + " " + std::to_string(width) + " " + std::to_string(height)));
    ASSERT_TRUE(WaitFor([&] { return x_->Size(window_) == std::pair{width, height}; }));
  }

  static XvfbServer* server_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<SdlPlatform> platform_;
  ::Window window_ = 0;
};
XvfbServer* SdlWindowTest::server_ = nullptr;

// TearDown asks for text mode once more after this test, so setting mode 3 with the window already
// closed must do no harm.
TEST_F(SdlWindowTest, OpensOneResizableWindowAndTextModeClosesIt) {
  EXPECT_EQ(x_->Size(window_), (std::pair{960, 720}));
  EXPECT_TRUE(x_->Resizable(window_));
  ::SetVideoMode(3);
  EXPECT_TRUE(WaitFor([&] { return x_->Find(Title) == 0; }));
}

TEST_F(SdlWindowTest, FrameFillsTheLargestCentredFourByThreeRectangle) {
  ShowPattern();
  struct Case {
    int width, height;
    PictureRect picture;
  };
  // The picture rectangle by example: in 1200x600 the height is the limit, 600 * 4 / 3 = 800 wide,
  // and the 400 columns left over make two bars of 200. In 333x250 the width is the limit, 333 * 3
  // / 4 = 249.75, cut to 249, and the one spare row falls below the picture.
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},     // the starting size, no bars
      {1200, 600, {200, 0, 800, 600}},  // bars left and right
      {800, 900, {0, 150, 800, 600}},   // bars above and below
      {1280, 1024, {0, 32, 1280, 960}}, {640, 480, {0, 0, 640, 480}},
      {333, 250, {0, 0, 333, 249}},  // odd sizes round down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Resize(c.width, c.height);
    Capture capture;
    std::vector<std::string> faults;
    // The wait's result is not needed, because faults keeps the findings of the last attempt and
    // is printed below. A capture of another width gets a fault of its own and is not examined, as
    // the expected rectangle might not fit in it.
    WaitFor([&] {
      capture = x_->Grab(window_);
      faults = capture.width == c.width ? PatternFaults(capture, c.picture)
                                        : std::vector<std::string>{"capture has the wrong size"};
      return faults.empty();
    });
    EXPECT_TRUE(faults.empty()) << Join(faults);
  }
}

TEST_F(SdlWindowTest, PaletteChangeAloneRedrawsAndWidensSixBits) {
  ShowPattern();
  struct Case {
    uint8_t red, green, blue;
    uint32_t shown;
  };
  // Six bits become eight by repeating the top two bits at the bottom: 16 gives 64 + 1 = 65 or
  // 0x41, 47 gives 188 + 2 = 190 or 0xBE, and 63 gives 255. In the last case 0x7F, 0xC0 and 0x41
  // count as 63, 0 and 1.
  const Case cases[] = {{63, 63, 63, 0xFFFFFF},
                        {1, 16, 47, 0x0441BE},
                        {32, 0, 31, 0x82007D},
                        {0x7F, 0xC0, 0x41, 0xFF0004}};  // only the low six bits count
  for (const Case& c : cases) {
    ::SetPaletteEntry(Field, c.red, c.green, c.blue);
    ::DelayMs(1);
    Capture capture;
    // No new frame is copied after the palette entry changes, so the new colour can come only from
    // the backend redrawing the old one. At 960x720 the point (480, 180) is frame pixel (160, 50),
    // which is field.
    EXPECT_TRUE(WaitFor([&] {
      capture = x_->Grab(window_);
      return capture.width > 0 && capture.At(480, 180) == c.shown;
    })) << std::hex
        << "shown " << capture.At(480, 180) << ", expected " << c.shown;
  }
}

TEST_F(SdlWindowTest, HostPointerMarksTheSpriteCentreClampedToTheMouseWindow) {
  ::SetMouseWindow(0, 12, 303, 183);
  struct Case {
    int width, height, x, y;  // window size, host pointer in window coordinates
    uint16_t mouseX, mouseY;
  };
  // The host position is turned into a frame pixel, rounded down, and 8 is taken off to get from
  // the centre of the 17-pixel sprite to its corner. For (232, 100) in 1200x600 that is 32 / 2.5 =
  // 12.8, so 12 - 8 = 4, and 100 / 3 = 33.3, so 33 - 8 = 25. The limits of the mouse window are
  // applied last.
  const Case cases[] = {
      {960, 720, 480, 360, 152, 92},   // the middle of the screen
      {960, 720, 50, 100, 8, 19},      // 16.67 and 27.78 are floored, not rounded
      {1200, 600, 600, 300, 152, 92},  // 4:3 rectangle at x 200, 2.5 by 3 host pixels a pixel
      {1200, 600, 232, 100, 4, 25},     {1200, 600, 457, 200, 94, 58},
      {1200, 600, 100, 300, 0, 92},      // over the left bar: clamped
      {1200, 600, 1199, 599, 303, 183},  // bottom right: clamped
      {1200, 600, 220, 20, 0, 12},       // above the mouse window's top row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.x) +
                 "," + std::to_string(c.y));
    // Neighbouring cases share a size, so the window is resized only where it changes.
    if (x_->Size(window_) != std::pair{c.width, c.height}) Resize(c.width, c.height);
    ASSERT_TRUE(
        Shell("xdotool mousemove --window " + Id() + " " + std::to_string(c.x) + " " + std::to_string(c.y)));
    // The pointer's motion arrives some time after xdotool ends, so the mouse is read until the
    // values fit. A timeout is not checked here: the two comparisons below then fail and show the
    // values that did arrive.
    WaitFor(
        [&] {
          ::ReadMouse();
          return MouseX == c.mouseX && MouseY == c.mouseY;
        },
        2000);
    EXPECT_EQ(MouseX, c.mouseX);
    EXPECT_EQ(MouseY, c.mouseY);
  }
}

TEST_F(SdlWindowTest, SetMousePositionWarpsTheHostPointerToTheSpriteCentre) {
  Resize(1200, 600);
  ::SetMouseWindow(0, 0, 311, 191);
  struct Case {
    int x, y;          // sprite's top-left corner
    int hostX, hostY;  // expected host pointer in the window
  };
  // The inverse of the reading: add 8, scale, add the picture's origin. (10, 20) gives 18 * 2.5 +
  // 200 = 245 and 28 * 3 = 84. For 311 the result is 997.5 and has to become 998: read back, 998
  // gives 319.2 and so 311 again, while 997 would give 318.8 and so 310.
  const Case cases[] = {{152, 92, 600, 300}, {10, 20, 245, 84}, {0, 0, 220, 24}, {311, 191, 998, 597}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ::SetMousePosition(c.x, c.y);
    ::ReadMouse();
    EXPECT_EQ(MouseX, c.x);
    EXPECT_EQ(MouseY, c.y);
    EXPECT_TRUE(WaitFor(
        [&] {
          return x_->Pointer(window_) == std::pair{c.hostX, c.hostY};
        },
        2000))
        << "host pointer at " << x_->Pointer(window_).first << "," << x_->Pointer(window_).second;
    ::DelayMs(30);  // the warp's own motion event must not move the sprite
    ::ReadMouse();
    // Reading the mouse again after the delay shows that the position survives the round trip
    // through host pixels.
    EXPECT_EQ(MouseX, c.x);
    EXPECT_EQ(MouseY, c.y);
  }
}

TEST_F(SdlWindowTest, AnyOfTheThreeButtonsIsDownAndEachCallLooksAfresh) {
  // Button events go to the window under the pointer, so the pointer has to be over it first.
  ASSERT_TRUE(Shell("xdotool mousemove --window " + Id() + " 480 360"));
  for (int button : {1, 2, 3}) {
    SCOPED_TRACE("button " + std::to_string(button));
    // Also proves that the button of the previous round is no longer taken as held.
    EXPECT_FALSE(::ButtonDown());
    ASSERT_TRUE(Shell("xdotool mousedown " + std::to_string(button)));
    EXPECT_TRUE(WaitFor([] { return ::ButtonDown(); }, 2000));
    EXPECT_TRUE(::ButtonOrKey());
    ASSERT_TRUE(Shell("xdotool mouseup " + std::to_string(button)));
    EXPECT_TRUE(WaitFor([] { return !::ButtonDown(); }, 2000));
  }
  EXPECT_FALSE(::KeyWaiting());  // clicks type nothing
}

// A press and release that reach the program in one pump: the host's own button state
// never shows them, the events do.
TEST_F(SdlWindowTest, AClickWithinOnePumpIsDownForTheWholeNextFrame) {
  ASSERT_NE(FocusWindow(), nullptr);
  std::vector<uint8_t> frame(FrameSize, Field);
  struct Case {
    const char* name;
    std::function<void()> click;
  };
  const Case cases[] = {
      {"events queued together",
       [&] {
         // Pushed events go into SDL's queue without passing through its mouse handling, so
         // SDL_GetMouseState knows nothing of them. The window id comes from the keyboard focus,
         // which FocusWindow has made sure of.
         for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
           SDL_Event event{};
           event.button.type = type;
           event.button.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
           event.button.button = SDL_BUTTON_LEFT;
           event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
           ASSERT_EQ(SDL_PushEvent(&event), 1);
         }
       }},
      {"xdotool click",
       [&] {
         ASSERT_TRUE(Shell("xdotool click 1"));
         // A plain thread sleep, not DelayMs: DelayMs handles host events and could take in the
         // press and the release separately, which would defeat the case.
         std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both in the queue, unread
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::CopyToScreen(frame.data());
    // The click falls between two CopyToScreen calls. The second one takes in both events, and
    // from then until the third the button counts as down, although it has long been released.
    c.click();
    ::CopyToScreen(frame.data());  // the frame boundary
    EXPECT_FALSE(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) << "the host's state shows no click";
    EXPECT_TRUE(::ButtonDown());
    ::DelayMs(20);
    EXPECT_TRUE(::ButtonDown()) << "down for the whole frame";
    EXPECT_TRUE(::ButtonOrKey());
    ::CopyToScreen(frame.data());
    EXPECT_FALSE(::ButtonDown()) << "one frame only";
  }
}

// Keys pressed and released before anything read them are still typed, in order, and the
// scan code shows each press once.
TEST_F(SdlWindowTest, KeysWithinOnePumpAreEachReadOnce) {
  // The window's id is needed for the events made below, and with the focus on it they look like
  // the host's own.
  SDL_Window* sdlWindow = FocusWindow();
  ASSERT_NE(sdlWindow, nullptr);
  ::FlushKeyboardBuffer();
  // Queues a key event and handles nothing, so a whole series can wait unread until the first
  // ReadScanCode.
  auto push = [&](Uint32 type, SDL_Scancode key, SDL_Keycode symbol, uint8_t repeat = 0) {
    SDL_Event event{};
    event.key.type = type;
    event.key.windowID = SDL_GetWindowID(sdlWindow);
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = symbol;
    return SDL_PushEvent(&event) == 1;
  };
  // 1 and 2 overlapping, then Escape tapped, then 0 held with one auto-repeat.
  ASSERT_TRUE(push(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_1));
  ASSERT_TRUE(push(SDL_KEYDOWN, SDL_SCANCODE_2, SDLK_2));
  ASSERT_TRUE(push(SDL_KEYUP, SDL_SCANCODE_1, SDLK_1));
  ASSERT_TRUE(push(SDL_KEYUP, SDL_SCANCODE_2, SDLK_2));
  ASSERT_TRUE(push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
  ASSERT_TRUE(push(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
  ASSERT_TRUE(push(SDL_KEYDOWN, SDL_SCANCODE_0, SDLK_0));
  ASSERT_TRUE(push(SDL_KEYDOWN, SDL_SCANCODE_0, SDLK_0, 1));
  // Five presses, one of them a repeat, and three releases are waiting. Each call gives the next
  // unread press, so 2 and 3 both appear though the keys overlapped, and the releases in between
  // hide none of them. The presses also stay in the type-ahead buffer, as the loop after these
  // calls shows.
  EXPECT_EQ(::ReadScanCode(), 2);
  EXPECT_EQ(::ReadScanCode(), 3);
  EXPECT_EQ(::ReadScanCode(), 1) << "a quick Escape";
  EXPECT_EQ(::ReadScanCode(), 11);
  EXPECT_EQ(::ReadScanCode(), 11);
  std::vector<int> keys;
  // ReadKey is the loop's condition: it fills key and returns true until the buffer is empty,
  // which ends the loop.
  for (uint8_t key = 0; ::ReadKey(key);) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{2, 3, 1, 11, 11}));
  EXPECT_FALSE(::KeyWaiting());
  ASSERT_TRUE(push(SDL_KEYUP, SDL_SCANCODE_0, SDLK_0));
  // With no press left unread, the release shows at last: 11 + 128 = 139.
  EXPECT_EQ(::ReadScanCode(), 11 + 128);
}

TEST_F(SdlWindowTest, HostKeysArriveAsSetOneScanCodes) {
  ASSERT_NE(FocusWindow(), nullptr);
  struct Case {
    const char* key;  // X key name
    uint8_t make;
    bool stored;  // goes into the type-ahead buffer
  };
  // Modifier and lock keys change the scan code but leave no keystroke, hence false. Return and
  // the keypad's Enter share code 28, while the two minus keys stay distinct as 12 and 74.
  const Case cases[] = {
      {"Escape", 1, true},       {"1", 2, true},       {"0", 11, true},        {"minus", 12, true},
      {"KP_Subtract", 74, true}, {"Return", 28, true}, {"KP_Enter", 28, true}, {"KP_Home", 71, true},
      {"KP_Insert", 82, true},   {"a", 30, true},      {"Shift_L", 42, false}, {"Control_R", 29, false},
      {"Caps_Lock", 58, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ::FlushKeyboardBuffer();
    ASSERT_TRUE(Shell(std::string("xdotool keydown ") + c.key));
    // ReadScanCode goes on giving the latest code once the presses have been read, so it can be
    // polled. The cast to int in the message prints a number where a uint8_t would print as a
    // character.
    EXPECT_TRUE(WaitFor([&] { return ::ReadScanCode() == c.make; }, 2000)) << int{::ReadScanCode()};
    EXPECT_EQ(::KeyWaiting(), c.stored);
    // With no mouse button down, ButtonOrKey depends on the waiting keystroke alone and has to
    // agree with KeyWaiting.
    EXPECT_EQ(::ButtonOrKey(), c.stored);
    ASSERT_TRUE(Shell(std::string("xdotool keyup ") + c.key));
    EXPECT_TRUE(WaitFor([&] { return ::ReadScanCode() == c.make + 128; }, 2000)) << int{::ReadScanCode()};
    EXPECT_EQ(::KeyWaiting(), c.stored);  // the release neither adds nor takes a keystroke
  }
  ::FlushKeyboardBuffer();
  EXPECT_FALSE(::KeyWaiting());
  // Caps Lock was toggled on above; put it back.
  Shell("xdotool key Caps_Lock");
}

TEST_F(SdlWindowTest, AltEnterTogglesFullscreenAndNeverReachesTheProgram) {
  SDL_Window* sdlWindow = FocusWindow();
  ASSERT_NE(sdlWindow, nullptr);
  for (bool fullscreen : {true, false}) {
    SCOPED_TRACE(fullscreen ? "on" : "off");
    ::FlushKeyboardBuffer();
    // One xdotool call presses Alt, taps Return and lets Alt go, so the last code should be Alt's
    // release, 56 + 128 = 184. The second round leaves fullscreen again.
    ASSERT_TRUE(Shell("xdotool keydown Alt_L key Return keyup Alt_L"));
    EXPECT_TRUE(WaitFor([] { return ::ReadScanCode() == 56 + 128; }, 2000)) << int{::ReadScanCode()};
    EXPECT_FALSE(::KeyWaiting());
    // SDL_WINDOW_FULLSCREEN_DESKTOP consists of two bits, one of which also means ordinary
    // fullscreen. Comparing the masked value with the whole constant demands both; a test for
    // nonzero would accept either.
    EXPECT_EQ(
        (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
        fullscreen);
  }
}

// Keyboard events as the host delivers them, including auto-repeat.
TEST_F(SdlWindowTest, KeyEventSequences) {
  // One event and the state expected straight after it. Type 0 stands for flushing the keyboard
  // buffer instead of sending an event, and the flush is expected to leave the scan code as it
  // was.
  struct Step {
    SDL_Scancode key;
    Uint32 type;
    uint8_t repeat;
    uint16_t mod;
    uint8_t scanCode;  // expected afterwards
    bool waiting;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Each break code is the make code plus 128: 30 gives 158, 56 gives 184. In the second case
  // Enter is released after Alt, without the modifier, and must still be swallowed because its
  // press was. The cases run in one window, so each starts with the scan code the last one left.
  const Case cases[] = {
      {"auto-repeat stores another keystroke, release stores none",
       {{SDL_SCANCODE_A, SDL_KEYDOWN, 0, 0, 30, true},
        {SDL_SCANCODE_UNKNOWN, 0, 0, 0, 30, false},  // flush
        {SDL_SCANCODE_A, SDL_KEYDOWN, 1, 0, 30, true},
        {SDL_SCANCODE_UNKNOWN, 0, 0, 0, 30, false},
        {SDL_SCANCODE_A, SDL_KEYUP, 0, 0, 158, false}}},
      {"Alt+Enter is swallowed with its release",
       {{SDL_SCANCODE_LALT, SDL_KEYDOWN, 0, KMOD_LALT, 56, false},
        {SDL_SCANCODE_KP_ENTER, SDL_KEYDOWN, 0, KMOD_LALT, 56, false},
        {SDL_SCANCODE_KP_ENTER, SDL_KEYDOWN, 1, KMOD_LALT, 56, false},
        {SDL_SCANCODE_LALT, SDL_KEYUP, 0, 0, 184, false},
        {SDL_SCANCODE_KP_ENTER, SDL_KEYUP, 0, 0, 184, false}}},
      {"Enter without Alt is a key", {{SDL_SCANCODE_RETURN, SDL_KEYDOWN, 0, KMOD_NUM, 28, true}}},
      {"Pause sends its break code at once and nothing on release",
       {{SDL_SCANCODE_PAUSE, SDL_KEYDOWN, 0, 0, 0xC5, false},
        {SDL_SCANCODE_PAUSE, SDL_KEYUP, 0, 0, 0xC5, false}}},
      {"keys a PC keyboard lacks change nothing",
       {{SDL_SCANCODE_KP_7, SDL_KEYDOWN, 0, 0, 71, true},
        {SDL_SCANCODE_AUDIONEXT, SDL_KEYDOWN, 0, 0, 71, true},
        {SDL_SCANCODE_AUDIONEXT, SDL_KEYUP, 0, 0, 71, true}}},
  };
  SDL_Window* sdlWindow = FocusWindow();
  ASSERT_NE(sdlWindow, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::FlushKeyboardBuffer();
    for (const Step& step : c.steps) {
      if (step.type == 0) {
        ::FlushKeyboardBuffer();
      } else {
        SDL_Event event{};
        event.key.type = step.type;
        event.key.windowID = SDL_GetWindowID(sdlWindow);
        event.key.state = step.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = step.repeat;
        event.key.keysym.scancode = step.key;
        event.key.keysym.mod = step.mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
      }
      EXPECT_EQ(::ReadScanCode(), step.scanCode);
      EXPECT_EQ(::KeyWaiting(), step.waiting);
    }
  }
  // One Alt+Enter press toggled fullscreen; its auto-repeat did not toggle it back.
  EXPECT_NE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(SdlWindowTest, ClosingTheWindowEndsTheProgramWithCodeZeroFromAnyWait) {
  struct Case {
    const char* place;
    std::function<void()> loop;
  };
  // Static, so that the lambdas below can use it without capturing anything.
  static std::vector<uint8_t> picture(FrameSize, Field);
  // Each loop waits or polls through a different set of platform calls, and the close request has
  // to be noticed in every one of them.
  const Case cases[] = {
      {"delay", [] { ::DelayMs(150); }},
      {"retrace wait", [] { ::WaitRetrace(); }},
      {"title screen",
       [] {
         ::CopyToScreen(picture.data());
         (void)::ButtonOrKey();
       }},
      {"frame loop",
       [] {
         ::PresentFrame();
         (void)::ButtonDown();
         (void)::ReadScanCode();
       }},
      {"number prompt",
       [] {
         ::FlushKeyboardBuffer();
         ::PresentFrame();
         (void)::ReadScanCode();
       }},
  };
  static std::vector<uint8_t> back(FrameSize, Border);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    // The statement runs in the child process. Exit code 0 means the close ended the program; if
    // ten seconds pass first, the child leaves with 3 and the case fails instead of hanging.
    EXPECT_EXIT(
        {
          BackBuffer = back.data();
          x_->RequestClose(window_);
          auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (std::chrono::steady_clock::now() < until) c.loop();
          std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// SDL wakes its own wait with an event sent on a second connection, and the server may
// take the window's destruction from the first connection before that event: the error
// that comes back must not turn the user's close into exit code 1. Any other X error
// still ends the program as Xlib does.
TEST_F(SdlWindowTest, AnEventSentToAWindowAlreadyGoneIsNoReasonToEnd) {
  // A window that was there and is gone, made on a connection of the child's own.
  auto goneWindow = [](::Display* other) {
    ::Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    // The id was valid a moment ago, so a later request that names it draws a BadWindow error.
    XDestroyWindow(other, gone);
    return gone;
  };
  // The sync after XSendEvent waits until the error has come back, so it is dealt with before the
  // close is requested. The program must survive the first and still leave with 0 for the second.
  EXPECT_EXIT(
      {
        ::Display* other = XOpenDisplay(server_->display().c_str());
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = goneWindow(other);
        event.xclient.format = 32;
        XSendEvent(other, event.xclient.window, False, NoEventMask, &event);
        XSync(other, False);
        x_->RequestClose(window_);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) ::DelayMs(10);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  // The counterpart: the same kind of error from a different request, mapping the window, must
  // keep Xlib's usual end, a message on standard error and exit code 1. Reaching the last
  // statement would give 3.
  EXPECT_EXIT(
      {
        ::Display* other = XOpenDisplay(server_->display().c_str());
        XMapWindow(other, goneWindow(other));
        XSync(other, False);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(1), "BadWindow.*X_MapWindow");
}

// Processor time used by all threads of this process. Time spent asleep does not count, nor does
// the work of the X server, which is another process.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

TEST_F(SdlWindowTest, RetracesAndTheTitleLoopFollowTheClockAndSleep) {
  // 36 calls take about 514 ms at one retrace each. The test asks for at least 32 periods, about
  // 457 ms.
  constexpr int Calls = 36;
  std::vector<uint8_t> picture = PatternFrame();
  struct Case {
    const char* name;
    std::function<void()> step;
  };
  const Case cases[] = {
      {"WaitRetrace", [] { ::WaitRetrace(); }},
      {"title loop",
       [&] {
         ::CopyToScreen(picture.data());
         (void)::ButtonOrKey();
       }},
      {"frame loop",
       [&] {
         ::WaitRetrace();
         ::CopyToScreen(picture.data());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One unmeasured step brings the loop to just after a retrace, so the measurement starts at a
    // known point in the period.
    c.step();
    auto start = std::chrono::steady_clock::now();
    double cpuStart = CpuSeconds();
    for (int i = 0; i < Calls; ++i) c.step();
    double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double cpuMs = (CpuSeconds() - cpuStart) * 1000;
    // Each call ends in a later retrace period than the one before. A few periods of
    // slack: a late wake-up of the measured start on a loaded machine shortens the span,
    // while a loop that waits too little falls far below it.
    EXPECT_GE(wallMs, (Calls - 4) * RetracePeriodMs);
    EXPECT_LT(cpuMs, wallMs / 2) << "spins instead of sleeping";
  }
}

// The frame is scaled on the CPU into the window's own surface: no GL driver is ever loaded.
TEST_F(SdlWindowTest, NoGraphicsLibraryIsMappedAfterFramesWereShown) {
  // A frame, a change of size and a change of palette are all gone through first, so that a
  // library loaded late by any of them would already be mapped.
  ShowPattern();
  Resize(1200, 600);
  ::SetPaletteEntry(Field, 1, 16, 47);
  ::DelayMs(50);
  // In a 1200x600 window the point (600, 180) is frame pixel (160, 60), part of the field, and
  // palette values 1, 16, 47 widen to 0x0441BE.
  ASSERT_TRUE(WaitFor([&] { return x_->Grab(window_).At(600, 180) == 0x0441BE; }));
  // Linux lists here each file mapped into the process, including libraries loaded at run time,
  // which the program's own link list would not show.
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  ASSERT_NE(maps, nullptr);
  std::vector<std::string> mapped;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    std::string text(line);
    for (const char* library : {"libGL", "libEGL", "libOpenGL", "libGLES", "_dri.so", "libgallium", "libLLVM",
                                "libvulkan", "libglapi"})
      if (text.find(library) != std::string::npos) mapped.push_back(text);
  }
  std::fclose(maps);
  EXPECT_TRUE(mapped.empty()) << Join(mapped);
}

TEST_F(SdlWindowTest, DelayKeepsTheWindowAliveAndLastsItsTime) {
  ShowPattern();
  // Atomic because both threads use them: the main thread clears the first, the watcher sets the
  // second.
  std::atomic<bool> delaying{true}, redrawn{false};
  std::string id = Id();
  ::Window window = window_;
  std::string display = server_->display();
  // The main thread is inside DelayMs for the whole test, so a second thread resizes the window
  // and watches it, over an X connection of its own. Any redraw it sees must have been done by the
  // delay itself.
  std::thread watcher([&] {
    XClient x(display);
    Shell("xdotool windowsize " + id + " 1200 600");
    while (delaying && !redrawn) {
      Capture capture = x.Grab(window);
      if (capture.width == 1200 && PatternFaults(capture, {200, 0, 800, 600}).empty()) redrawn = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  auto start = std::chrono::steady_clock::now();
  ::DelayMs(2500);
  double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Cleared before the join, or a watcher that saw no redraw would go on looking and the join
  // would not return.
  delaying = false;
  watcher.join();
  // Only the lower limit is checked, since a busy machine may wake the program late.
  EXPECT_GE(elapsedMs, 2500.0);
  EXPECT_TRUE(redrawn) << "the resized window was not redrawn during the delay";
}

// Key presses as the host delivers them, with the text the user's layout typed.
TEST_F(SdlWindowTest, DigitsAndMinusArriveWithTheCodesOfTheirUsKeys) {
  struct Case {
    const char* name;
    SDL_Scancode key;
    SDL_Keycode symbol;
    uint16_t mod;
    const char* text;  // nullptr: the key types nothing
    uint8_t make;      // while held; the release sends it with 128 added
  };
  // Text of a single digit or minus picks the US key's code; other text leaves the code of the
  // key's place. So the French 6 key gives 12 for a minus but 7 with Shift, and the German minus
  // gives 12 though its place is that of the slash, 0x35. On the keypad, digits follow Num Lock,
  // while its minus stays 74.
  const Case cases[] = {
      {"6 key typing a minus (French)", SDL_SCANCODE_6, SDLK_6, 0, "-", 12},
      {"6 key typing 6 with Shift (French)", SDL_SCANCODE_6, SDLK_6, KMOD_LSHIFT, "6", 7},
      {"5 key typing a bracket keeps its code (French)", SDL_SCANCODE_5, SDLK_5, 0, "(", 6},
      {"0 key typing a grave a keeps its code (French)", SDL_SCANCODE_0, SDLK_0, 0, "\xC3\xA0", 11},
      {"minus beside the right Shift (German)", SDL_SCANCODE_SLASH, SDLK_MINUS, 0, "-", 12},
      {"its symbol decides where no text comes", SDL_SCANCODE_SLASH, SDLK_MINUS, 0, nullptr, 12},
      {"sharp s key keeps its code (German)", SDL_SCANCODE_MINUS, 0xDF, 0, "\xC3\x9F", 12},
      {"slash key typing a slash keeps its code", SDL_SCANCODE_SLASH, SDLK_SLASH, 0, "/", 0x35},
      {"a dead key's two characters keep its code", SDL_SCANCODE_GRAVE, SDLK_CARET, 0, "^5", 0x29},
      {"keypad 5 with Num Lock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, "5", 6},
      {"keypad 0 with Num Lock, by its symbol", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, nullptr, 11},
      {"keypad 9 with Num Lock, by its symbol", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, nullptr, 10},
      {"keypad 5 without Num Lock", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, nullptr, 76},
      {"keypad minus keeps its code", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NUM, "-", 74},
      {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, 1},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, 28},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, nullptr, 28},
  };
  SDL_Window* sdlWindow = FocusWindow();
  ASSERT_NE(sdlWindow, nullptr);
  auto pushKey = [&](Uint32 type, const Case& c) {
    SDL_Event event{};
    event.key.type = type;
    event.key.windowID = SDL_GetWindowID(sdlWindow);
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = c.key;
    event.key.keysym.sym = c.symbol;
    event.key.keysym.mod = c.mod;
    return SDL_PushEvent(&event) == 1;
  };
  auto pushText = [&](const char* text) {
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(sdlWindow);
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    return SDL_PushEvent(&event) == 1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The press and its text are queued before anything is read, so they are handled together. A
    // read between them would settle the code by the symbol, and the text would come too late.
    ASSERT_TRUE(pushKey(SDL_KEYDOWN, c));
    if (c.text) {
      ASSERT_TRUE(pushText(c.text));
    }
    EXPECT_EQ(::ReadScanCode(), c.make);
    uint8_t typed = 0;
    // Also takes the press out of the buffer, so the next case finds its own keystroke first.
    ASSERT_TRUE(::ReadKey(typed));
    EXPECT_EQ(typed, c.make) << "the press in the type-ahead buffer has the same code";
    ASSERT_TRUE(pushKey(SDL_KEYUP, c));
    // The release carries no text, yet has to repeat the code chosen at the press: 12 + 128 = 140
    // for the French minus.
    EXPECT_EQ(::ReadScanCode(), c.make + 128);
    // Text that follows no key press (an input method's) changes nothing.
    ASSERT_TRUE(pushText("-"));
    EXPECT_EQ(::ReadScanCode(), c.make + 128);
  }
  ::FlushKeyboardBuffer();
}

// A backend window on an X server of the test's own: a screen size or a keyboard layout
// of the test's choosing.
class OwnServer {
 public:
  // screen: "WxHxDepth"; layout: the XKB layout set before the window opens, or "".
  ::testing::AssertionResult Open(const std::string& screen, const std::string& layout = "") {
    // The steps depend on each other: server, layout, DISPLAY, the test's connection, then the
    // platform and its window. A failure returns at once with its reason, and the destructor copes
    // with whatever exists by then. DISPLAY is changed for the whole process, so later windows
    // need to set it again.
    if (!server_.Start(screen)) return ::testing::AssertionFailure() << server_.error();
    if (!layout.empty() && !Shell("setxkbmap -display " + server_.display() + " " + layout))
      return ::testing::AssertionFailure() << "setxkbmap " << layout << " failed";
    setenv("DISPLAY", server_.display().c_str(), 1);
    x_ = std::make_unique<XClient>(server_.display());
    if (!x_->ok()) return ::testing::AssertionFailure() << "cannot open " << server_.display();
    platform_ = std::make_unique<SdlPlatform>();
    SetPlatformBackend(platform_.get());
    if (::MouseReset() == 0) return ::testing::AssertionFailure() << "no mouse";
    ::SetVideoMode(0x13);
    if (!WaitFor([&] { return (window_ = x_->Find(Title)) != 0 && x_->Viewable(window_); }))
      return ::testing::AssertionFailure() << "no window titled " << Title;
    return ::testing::AssertionSuccess();
  }
  ~OwnServer() {
    // Open may have failed before a platform existed. As in the fixture, the window is closed
    // while the backend is still registered.
    if (platform_) ::SetVideoMode(3);
    platform_.reset();
    SetPlatformBackend(nullptr);
    x_.reset();
  }

  // Valid after a successful Open; before that there is no connection to refer to.
  XClient& x() { return *x_; }
  ::Window window() const { return window_; }
  std::string Id() const { return std::to_string(window_); }
  // Names this server in the command itself, so xdotool does not depend on the process's DISPLAY.
  bool Xdotool(const std::string& args) { return Shell("DISPLAY=" + server_.display() + " xdotool " + args); }
  // Puts the pointer over the window, gives it the focus at the server, then waits until SDL has
  // noticed. Without the last step the first key could be sent too early.
  bool Focus() {
    if (!Xdotool("mousemove --window " + Id() + " 100 100")) return false;
    x_->Focus(window_);
    return WaitFor([] { return SDL_GetKeyboardFocus() != nullptr; }, 2000);
  }

 private:
  // Declared first and so destroyed last: the server outlives the platform and the connection that
  // talk to it.
  XvfbServer server_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<SdlPlatform> platform_;
  ::Window window_ = 0;
};

// Real keys of French and German keyboards, pressed through the X server's own layout.
TEST(SdlKeyboardLayouts, DigitsAndMinusAsTheKeysShowThemOtherKeysAsBefore) {
  struct Key {
    const char* name;  // X key symbol; xdotool presses the key (and Shift) that types it
    uint8_t make;
  };
  struct Layout {
    const char* name;
    std::vector<Key> keys;
  };
  const std::vector<Key> everywhere = {
      {"Escape", 1}, {"Return", 28}, {"KP_Enter", 28}, {"KP_Subtract", 74}, {"BackSpace", 14}, {"KP_End", 79},
  };
  // Several names can be one key. On the French layout 6 and minus share a key but give 7 and 12,
  // since both characters decide the code, while 5 and the parenthesis share a key and both give
  // 6. On the German one the underscore keeps its place's 0x35, though the minus on the same key
  // gives 12.
  const Layout layouts[] = {
      {"fr",
       {{"minus", 12}, {"5", 6}, {"0", 11}, {"6", 7}, {"parenleft", 6}, {"agrave", 11}, {"eacute", 3},
        {"a", 0x10}, {"q", 0x1E}, {"parenright", 12}}},
      {"de",
       {{"minus", 12}, {"5", 6}, {"0", 11}, {"ssharp", 12}, {"question", 12}, {"underscore", 0x35}, {"z", 0x15}, {"y", 0x2C},
        {"numbersign", 0x2B}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    // A new server for each layout, so neither the layout nor the Num Lock state set below carries
    // over to the next round.
    OwnServer own;
    ASSERT_TRUE(own.Open("1280x1024x24", layout.name));
    ASSERT_TRUE(own.Focus());
    std::vector<Key> keys = layout.keys;
    keys.insert(keys.end(), everywhere.begin(), everywhere.end());
    for (const Key& key : keys) {
      SCOPED_TRACE(key.name);
      ASSERT_TRUE(own.Xdotool(std::string("keydown ") + key.name));
      EXPECT_TRUE(WaitFor([&] { return ::ReadScanCode() == key.make; }, 2000)) << int{::ReadScanCode()};
      ASSERT_TRUE(own.Xdotool(std::string("keyup ") + key.name));
      EXPECT_TRUE(WaitFor([&] { return ::ReadScanCode() == key.make + 128; }, 2000)) << int{::ReadScanCode()};
    }
    // With Num Lock on the keypad's keys type digits.
    ASSERT_TRUE(own.Xdotool("key Num_Lock"));
    // The keypad digits now give the codes of the digit row: 1 gives 2, where the same key as End
    // gave 79 above. The keypad's minus is unaffected.
    for (const Key& key : std::vector<Key>{{"KP_1", 2}, {"KP_5", 6}, {"KP_0", 11}, {"KP_Subtract", 74}}) {
      SCOPED_TRACE(key.name);
      ASSERT_TRUE(own.Xdotool(std::string("keydown ") + key.name));
      EXPECT_TRUE(WaitFor([&] { return ::ReadScanCode() == key.make; }, 2000)) << int{::ReadScanCode()};
      ASSERT_TRUE(own.Xdotool(std::string("keyup ") + key.name));
      EXPECT_TRUE(WaitFor([&] { return ::ReadScanCode() == key.make + 128; }, 2000)) << int{::ReadScanCode()};
    }
  }
}

// The first window on desktops of two sizes, the minimum size kept, the pointer as icon.
TEST(SdlFirstWindow, FitsTheDesktopRefusesToShrinkBelowTheMinimumAndShowsThePointer) {
  struct Case {
    const char* screen;
    std::pair<int, int> size;
  };
  const Case cases[] = {{"1920x1080x24", {960, 720}}, {"3840x2160x24", {1920, 1440}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    OwnServer own;
    ASSERT_TRUE(own.Open(c.screen));
    EXPECT_EQ(own.x().Size(own.window()), c.size);
    EXPECT_EQ(own.x().MinimumSize(own.window()), (std::pair{320, 240}));

    // The icon: the sprite twice as large, opaque exactly where the sprite has a pixel.
    std::vector<unsigned long> icon = own.x().Icon(own.window());
    // The size is checked before the first two values are read, and these before the pixel count
    // is worked out from them.
    ASSERT_GE(icon.size(), 2u);
    ASSERT_EQ(icon[0], 34u);
    ASSERT_EQ(icon[1], 34u);
    ASSERT_EQ(icon.size(), 2u + 34 * 34);
    int wrong = 0;
    for (int y = 0; y < 34; ++y)
      for (int x = 0; x < 34; ++x) {
        unsigned long argb = icon[2 + y * 34 + x];
        // Halving both coordinates maps each block of 2 by 2 icon pixels to one sprite pixel, so
        // icon pixels (6, 4) and (7, 5) both belong to column 3, row 2.
        uint8_t sprite = PointerSprite[y / 2][x / 2];
        // Adds 1 where exactly one of the two holds: the icon pixel is opaque, or the sprite has a
        // pixel there. Counting keeps a wholly wrong icon from producing a thousand messages.
        wrong += ((argb >> 24 & 0xFF) == 0xFF) != (sprite != 0);
        if (sprite == 40) wrong += (argb & 0xFFFFFF) != 0x00FF00;  // the bright outer ring
      }
    EXPECT_EQ(wrong, 0);

    for (auto [width, height] : {std::pair{200, 100}, {100, 400}, {639, 120}}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      // Each side is held to its minimum separately: 200x100 becomes 320x240, 100x400 becomes
      // 320x400 and 639x120 becomes 639x240. The X server itself does not enforce size hints.
      std::pair<int, int> kept{std::max(width, 320), std::max(height, 240)};
      ASSERT_TRUE(own.Xdotool("windowsize " + own.Id() + " " + std::to_string(width) + " " +
                              std::to_string(height)));
      EXPECT_TRUE(WaitFor([&] { return own.x().Size(own.window()) == kept; }))
          << own.x().Size(own.window()).first << "x" << own.x().Size(own.window()).second;
    }
    ASSERT_TRUE(own.Xdotool("windowsize " + own.Id() + " 400 300"));
    EXPECT_TRUE(WaitFor([&] { return own.x().Size(own.window()) == std::pair{400, 300}; }));
    ::DelayMs(200);
    // Looked at once more after a pause, so that a correction arriving late would be caught.
    EXPECT_EQ(own.x().Size(own.window()), (std::pair{400, 300})) << "a size above the minimum stays";
  }
}

}  // namespace

// No window system at all: no mouse, and the reason on standard error.
TEST(SdlPlatformNoDisplay, MouseResetReportsNoMouse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The variables are removed in the child, so the parent's environment stays as it was for other
  // tests. The child reports through its exit code: 0 requires both a zero status and MousePresent
  // being false.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        SdlPlatform platform;
        SetPlatformBackend(&platform);
        uint16_t status = ::MouseReset();
        std::_Exit(status == 0 && !MousePresent ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "No window system");
}

// Looks into the key table directly, with no window or event involved, so a failure here points to
// the table and not to event handling.
TEST(SdlScanCodes, KeysTheProgramReads) {
  struct Case {
    SDL_Scancode key;
    uint8_t make;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_2, 3},
      {SDL_SCANCODE_3, 4},         {SDL_SCANCODE_4, 5},       {SDL_SCANCODE_5, 6},
      {SDL_SCANCODE_6, 7},         {SDL_SCANCODE_7, 8},       {SDL_SCANCODE_8, 9},
      {SDL_SCANCODE_9, 10},        {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_MINUS, 12},
      {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_KP_ENTER, 28},
      {SDL_SCANCODE_KP_7, 71},     {SDL_SCANCODE_KP_8, 72},   {SDL_SCANCODE_KP_9, 73},
      {SDL_SCANCODE_KP_4, 75},     {SDL_SCANCODE_KP_5, 76},   {SDL_SCANCODE_KP_6, 77},
      {SDL_SCANCODE_KP_PLUS, 78},  {SDL_SCANCODE_KP_1, 79},   {SDL_SCANCODE_KP_2, 80},
      {SDL_SCANCODE_KP_3, 81},     {SDL_SCANCODE_KP_0, 82},   {SDL_SCANCODE_KP_PERIOD, 83},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    const ScanCodeEntry* entry = FindScanCode(c.key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->make, c.make);
    // Typed keys are those expected to leave a keystroke; the modifier and lock keys checked next
    // have the role Shift, and the window tests show them leaving none.
    EXPECT_EQ(entry->role, KeyRole::Typed);
  }
  for (SDL_Scancode key :
       {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
        SDL_SCANCODE_RALT, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_SCROLLLOCK}) {
    SCOPED_TRACE(SDL_GetScancodeName(key));
    ASSERT_NE(FindScanCode(key), nullptr);
    EXPECT_EQ(FindScanCode(key)->role, KeyRole::Shift);
  }
  // Every key has a make code: one byte below 128, so that its break code is distinct.
  int keys = 0;
  // Walks through the whole range of SDL scan codes; a key without an entry gives null and is
  // skipped.
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    if (const ScanCodeEntry* entry = FindScanCode(key)) {
      ++keys;
      // The entry must name the key it was looked up by, which catches a row found under the wrong
      // key. A make code from 1 to 127 gives a break code from 129 to 255, so both fit in one byte
      // and 0 stays unused.
      EXPECT_EQ(entry->hostKey, key);
      EXPECT_GT(entry->make, 0);
      EXPECT_LT(entry->make, 128);
    }
  }
  EXPECT_GE(keys, 101);  // at least the keys of a 101-key keyboard
}
