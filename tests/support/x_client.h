// What the tests that drive real windows ask of the X server itself.
#pragma once

#include <X11/Xlib.h>

#include <stdexcept>
#include <string>

// Opens a connection to display; errors about windows that went meanwhile (a program
// starts and ends while its windows are looked at) do not end the test process.
inline Display* OpenTestDisplay(const std::string& display) {
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) throw std::runtime_error("cannot open display " + display);
  return dpy;
}

// Sends what a window manager sends when the user closes the window; the caller flushes.
inline void SendWindowClose(Display* dpy, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, window, False, NoEventMask, &event);
}
