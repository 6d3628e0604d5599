#include "hosts/sdl/x_errors.h"

#if defined(__linux__)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstring>

namespace {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
using SetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);

XErrorHandlerFn PreviousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  // SDL wakes its own wait with an event sent on a second connection; the server may
  // take the window's destruction from the first one before it. Also a drag source or
  // clipboard requestor that went away: nothing was lost.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return PreviousHandler ? PreviousHandler(display, error) : 0;
}

}  // namespace

void KeepLateSendEventErrorsHarmless() {
  static bool done = false;
  if (done) return;
  done = true;
  // SDL loads Xlib itself (and may not use it): the program does not link it.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!xlib) return;
  auto setHandler = reinterpret_cast<SetErrorHandlerFn>(dlsym(xlib, "XSetErrorHandler"));
  // SDL keeps the handler it finds and hands it every error it does not handle.
  if (setHandler) PreviousHandler = setHandler(OnXError);
}

std::string MissingXLibraries() {
  struct Library {
    const char* file;
    const char* package;
  };
  static constexpr Library Needed[] = {{"libX11.so.6", "libx11-6"}, {"libXext.so.6", "libxext6"}};
  std::string lines;
  for (const Library& library : Needed) {
    void* loaded = dlopen(library.file, RTLD_LAZY | RTLD_LOCAL);
    if (loaded) {
      dlclose(loaded);
      continue;
    }
    // A library that fails for want of another (libXext needs libX11) names that one.
    const char* why = dlerror();
    if (why && !std::strstr(why, library.file)) continue;
    lines += std::string("The X library ") + library.file + " is missing: install the package " + library.package +
             " (Debian, Ubuntu); the editor needs the X libraries that a desktop has.\n";
  }
  return lines;
}

#else

void KeepLateSendEventErrorsHarmless() {}
std::string MissingXLibraries() { return {}; }

#endif
