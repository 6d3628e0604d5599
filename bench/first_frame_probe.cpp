// Waits for a top-level window of the given title on $DISPLAY to show anything but
// black along its middle row, and prints that moment (CLOCK_REALTIME, nanoseconds).
// Usage: first_frame_probe <window title> [timeout seconds, default 20]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Compares the exact title of the root's direct children only, not of windows nested deeper. The
// first match ends the loop, and 0 means no match or a failed query.
Window FindWindow(Display* display, const char* title) {
  Window root, parent, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Xlib's default handler ends the process on a protocol error. With this one, a window destroyed
// between two calls just makes the request fail, and the loop polls again.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

long long Now(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  double timeout = argc > 2 ? std::atof(argv[2]) : 20;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  XSetErrorHandler(IgnoreErrors);
  // The deadline runs on the monotonic clock, so setting the wall clock cannot stretch or cut the
  // wait.
  long long end = Now(CLOCK_MONOTONIC) + static_cast<long long>(timeout * 1e9);
  timespec pause{0, 500'000};
  Window window = 0;
  while (Now(CLOCK_MONOTONIC) < end) {
    if (!window) window = FindWindow(display, argv[1]);
    XWindowAttributes attributes;
    // XGetImage raises BadMatch on a window that is not viewable, hence the map state test first.
    if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
      if (XImage* row = XGetImage(display, window, 0, attributes.height / 2, attributes.width, 1, AllPlanes, ZPixmap)) {
        bool lit = false;
        // The mask keeps the low 24 bits, so a pixel of 0xFF000000 still counts as black.
        for (int x = 0; x < attributes.width && !lit; ++x) lit = (XGetPixel(row, x, 0) & 0xFFFFFF) != 0;
        XDestroyImage(row);
        if (lit) {
          std::printf("%lld\n", Now(CLOCK_REALTIME));
          return 0;
        }
      }
    }
    nanosleep(&pause, nullptr);
  }
  return 1;
}
