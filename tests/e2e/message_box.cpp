/*
 * Finds a window by its title in the X window tree and recognises text in it by comparing pixels,
 * without any text recognition library. WaitForBox polls until a matching window is viewable and
 * has enough ink, and leaves its id in window_, which the other methods read, so it has to come
 * first. To look for a line, Find draws it off screen in BoxFont, crops it to its ink and slides
 * that mask over a capture of the window. Clicks and keys go through xdotool processes started on
 * the same display.
 */
#include "e2e/message_box.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "e2e/x_session.h"

namespace {

// The box's font: the one SDL's X11 message box asks for.
constexpr const char* BoxFont = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

// Read from the steady clock, so a change of the system time cannot stretch or cut a wait.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The window's title: the box sets only the window manager's UTF-8 name.
std::string TitleOf(Display* dpy, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length 1024 counts 32-bit units, so up to 4096 bytes of title are read. A window without
  // the property leaves data null and gives an empty title.
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

// Depth first, w itself before its children, and 0 if nothing matches. The window besides is
// passed over as a match, but its children are still searched.
Window FindViewable(Display* dpy, Window w, const std::string& name, Window besides) {
  XWindowAttributes attr;
  if (w != besides && TitleOf(dpy, w) == name && XGetWindowAttributes(dpy, w, &attr) &&
      attr.map_state == IsViewable)
    return w;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = FindViewable(dpy, children[i], name, besides);
    if (children) XFree(children);
  }
  return found;
}

// The window's pixels as ink (true) where they differ from its background (the colour of
// its top-left corner), row by row.
struct InkMask {
  int w = 0, h = 0;
  std::vector<bool> on;
  // Row-major: with w = 10, the pixel (3, 2) is element 23.
  bool at(int x, int y) const { return on[static_cast<size_t>(y * w + x)]; }
};

InkMask InkOf(XImage* img, int w, int h, unsigned long background) {
  InkMask ink;
  ink.w = w;
  ink.h = h;
  ink.on.resize(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink.on[static_cast<size_t>(y * w + x)] = XGetPixel(img, x, y) != background;
  return ink;
}

// The glyphs of line as the server draws them in the box font: ink cropped to its bounds.
InkMask RenderLine(Display* dpy, const std::string& line) {
  char** missing = nullptr;
  int missingCount = 0;
  char* defaultString = nullptr;
  XFontSet fonts = XCreateFontSet(dpy, BoxFont, &missing, &missingCount, &defaultString);
  if (missing) XFreeStringList(missing);
  if (!fonts) throw std::runtime_error("the box font is not on this X server");
  XRectangle ink{}, logical{};
  Xutf8TextExtents(fonts, line.c_str(), static_cast<int>(line.size()), &ink, &logical);
  // Two pixels of margin on every side of the logical extents.
  const int w = logical.width + 4, h = logical.height + 4;
  const Window root = DefaultRootWindow(dpy);
  const Pixmap pixmap = XCreatePixmap(dpy, root, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                      static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))));
  GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
  XSetForeground(dpy, gc, BlackPixel(dpy, DefaultScreen(dpy)));
  XFillRectangle(dpy, pixmap, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSetForeground(dpy, gc, WhitePixel(dpy, DefaultScreen(dpy)));
  // logical.y is the top of the text relative to the baseline, normally negative: at -11 the
  // baseline lands on row 13 and the text's top on row 2.
  Xutf8DrawString(dpy, pixmap, fonts, gc, 2, 2 - logical.y, line.c_str(), static_cast<int>(line.size()));
  XImage* img = XGetImage(dpy, pixmap, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  InkMask full = InkOf(img, w, h, BlackPixel(dpy, DefaultScreen(dpy)));
  XDestroyImage(img);
  XFreeGC(dpy, gc);
  XFreePixmap(dpy, pixmap);
  XFreeFontSet(dpy, fonts);
  // Bounds start inside out, so the first ink pixel sets all four; x2 still at -1 afterwards means
  // the line left no ink, as with spaces only, and the mask returned has width 0.
  int x1 = w, y1 = h, x2 = -1, y2 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (full.at(x, y)) {
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
  InkMask cropped;
  if (x2 < 0) return cropped;
  // Both bounds are inclusive: ink in columns 3 to 9 is 7 wide.
  cropped.w = x2 - x1 + 1;
  cropped.h = y2 - y1 + 1;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) cropped.on.push_back(full.at(x, y));
  return cropped;
}

}  // namespace


bool MessageBoxWindow::WaitForBox(const std::string& title, int timeoutMs, unsigned long besides) {
  Display* dpy = static_cast<Display*>(dpy_);
  title_ = title;
  const int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    // Looked up afresh in every round, since the box may appear, or be replaced, while waiting.
    // With a timeout of 0 no lookup is made and the result is false.
    window_ = FindViewable(dpy, DefaultRootWindow(dpy), title, besides);
    // Drawn: more than a frame of ink on the background.
    if (window_ && Open() && Ink() > 200) return true;
    SleepMs(50);
  }
  return false;
}

size_t MessageBoxWindow::Ink() {
  Display* dpy = static_cast<Display*>(dpy_);
  XWindowAttributes attr;
  if (!window_ || !XGetWindowAttributes(dpy, window_, &attr)) return 0;
  XImage* img = XGetImage(dpy, window_, 0, 0, static_cast<unsigned>(attr.width), static_cast<unsigned>(attr.height),
                          AllPlanes, ZPixmap);
  if (!img) return 0;
  const InkMask ink = InkOf(img, attr.width, attr.height, XGetPixel(img, 0, 0));
  XDestroyImage(img);
  size_t lit = 0;
  for (bool b : ink.on) lit += b;
  return lit;
}

bool MessageBoxWindow::ShowsLine(const std::string& line) {
  int x = 0, y = 0;
  return Find(line, x, y);
}

// Tries positions row by row from the top and takes the first match, so of two equal texts the
// upper one wins. On false, centreX and centreY keep their values.
bool MessageBoxWindow::Find(const std::string& line, int& centreX, int& centreY) {
  Display* dpy = static_cast<Display*>(dpy_);
  const InkMask glyphs = RenderLine(dpy, line);
  // An empty mask would match at the first position tried, so a line without ink counts as not
  // shown.
  if (glyphs.w == 0) return false;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy, window_, &attr)) return false;
  XImage* img = XGetImage(dpy, window_, 0, 0, static_cast<unsigned>(attr.width), static_cast<unsigned>(attr.height),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  const int w = attr.width, h = attr.height;
  std::vector<unsigned long> pixels(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y * w + x)] = XGetPixel(img, x, y);
  XDestroyImage(img);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * w + x)]; };
  // The same pattern of ink and background somewhere in the box; the background is the
  // colour just above and left of the text (a button's face differs from the box's).
  for (int oy = 1; oy + glyphs.h <= h; ++oy)
    for (int ox = 1; ox + glyphs.w <= w; ++ox) {
      const unsigned long ground = at(ox - 1, oy - 1);
      bool same = true;
      for (int y = 0; y < glyphs.h && same; ++y)
        for (int x = 0; x < glyphs.w && same; ++x) same = glyphs.at(x, y) == (at(ox + x, oy + y) != ground);
      if (same) {
        // Relative to the box's window, as ClickText needs: a match at 40 with 30-pixel glyphs
        // gives 55.
        centreX = ox + glyphs.w / 2;
        centreY = oy + glyphs.h / 2;
        return true;
      }
    }
  return false;
}

bool MessageBoxWindow::ClickText(const std::string& text) {
  int x = 0, y = 0;
  if (!Find(text, x, y)) return false;
  // One xdotool run chains the steps: focus, move to window coordinates, a short pause, then
  // button 1.
  std::vector<std::string> argv{"xdotool", "windowfocus", "--sync", std::to_string(window_), "mousemove", "--window",
                                std::to_string(window_), std::to_string(x), std::to_string(y), "sleep", "0.1",
                                "click", "1"};
  // An exit that does not come in time yields no code, which compares unequal to 0 and so returns
  // false.
  return WaitForExit(SpawnProcess(argv, "", {"DISPLAY=" + display_}), 10000) == 0;
}

bool MessageBoxWindow::Open() {
  Display* dpy = static_cast<Display*>(dpy_);
  XWindowAttributes attr;
  return window_ && XGetWindowAttributes(dpy, window_, &attr) && attr.map_state == IsViewable;
}

// Focus and key are separate runs, in this order, because the key is sent to whichever window has
// the focus. Unlike ClickText, a failed or overlong run throws.
void MessageBoxWindow::PressKey(const std::string& key) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"windowfocus", "--sync", std::to_string(window_)},
        std::vector<std::string>{"key", key}}) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (WaitForExit(SpawnProcess(argv, "", {"DISPLAY=" + display_}), 10000) != 0)
      throw std::runtime_error("xdotool failed");
  }
}
