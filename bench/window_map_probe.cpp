// Starts a program and ends as soon as its first top-level window maps on $DISPLAY: timed
// from outside as a whole process, it is the program's start up to its window.
// Usage: window_map_probe <program> [arguments...]   (exit status 1: no window in 20 s)
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window_map_probe: no X display\n");
    return 2;
  }
  // Watching the root before the program starts, so that no map can come too early.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  bool mapped = false;
  for (int waited = 0; !mapped && waited < 20000;) {
    while (!mapped && XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      mapped = e.type == MapNotify;
    }
    if (mapped) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    waited += 10;
    poll(&fd, 1, 10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(display);
  return mapped ? 0 : 1;
}
