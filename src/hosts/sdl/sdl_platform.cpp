// The platform services on SDL2: one resizable window showing the 320x200 frame as a
// 4:3 picture, its host events read at most once a millisecond, and sleeps that wake for
// every event.
#include "hosts/sdl/sdl_platform.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "hosts/sdl/sdl_dialog.h"
#include "hosts/sdl/sdl_presenter.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl/x_errors.h"
#include "screen/window_picture.h"

namespace {

constexpr int64_t PumpIntervalNs = 1'000'000;  // host input is read at most this often

[[noreturn]] void EndProgram() {
  SDL_Quit();
  std::exit(0);
}

}  // namespace

struct SdlPlatform::State {
  SDL_Window* window = nullptr;
  SdlPresenter presenter;
  bool windowChanged = false;  // the window lost its picture: redraw it whole
  bool closeRequested = false;  // the close button, not answered yet

  int64_t lastPumpNs = std::numeric_limits<int64_t>::min() / 2;
  std::atomic<bool> eventsQueued{false};  // set by SDL for every event it queues

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    windowChanged = true;
  }
};

SdlPlatform::SdlPlatform() : state_(std::make_unique<State>()) {}

SdlPlatform::~SdlPlatform() {
  CloseScreen();
  if (VideoReady()) SDL_Quit();
}

bool SdlPlatform::StartVideo() {
  State& s = *state_;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The window surface straight to the window system, not through a GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the window back to the front acts as every click does. Without
  // this, SDL's Windows driver drops it whenever the button is already down by the time
  // the window learns it has the focus, which depends on how busy the machine is.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  KeepLateSendEventErrorsHarmless();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "No window system: %s\n", SDL_GetError());
    std::fputs(MissingXLibraries().c_str(), stderr);
    return false;
  }
  // SDL falls back to drivers without a screen or input; only asked for do they count.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    std::fprintf(stderr, "No window system: only the %s video driver is available\n", driver);
    SDL_Quit();
    return false;
  }
  SDL_AddEventWatch(
      [](void* state, SDL_Event*) {
        static_cast<State*>(state)->eventsQueued = true;
        return 0;
      },
      &s);
  return true;
}

void SdlPlatform::OpenScreen() {
  State& s = *state_;
  if (s.window) return;
  s.window = OpenProgramWindow(Title().c_str());
  if (!s.window) {
    std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
    return;
  }
  SetMinimumSize(s.window);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();  // the text a key types tells which digit or minus the user's layout shows
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(s.window, &windowX, &windowY);
  PointerAt(globalX - windowX, globalY - windowY);
  s.presenter = SdlPresenter();
}

void SdlPlatform::CloseScreen() {
  State& s = *state_;
  if (s.window) SDL_DestroyWindow(s.window);
  s.window = nullptr;
}

void SdlPlatform::Present() {
  State& s = *state_;
  if (!s.window) return;
  if (s.windowChanged) s.presenter.ForceWhole();
  s.windowChanged = false;
  s.presenter.Show(s.window, Screen(), Palette());
}

// The close button of the only window sends a close and a quit: one request for both,
// answered once the batch of events is handled, not inside its handling (a box asked
// there lost its first click).
void SdlPlatform::Closed() { state_->closeRequested = true; }

void SdlPlatform::AnswerClose() {
  State& s = *state_;
  if (!s.closeRequested) return;
  s.closeRequested = false;
  if (CloseConfirmed()) EndProgram();
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_QUIT);
}

void SdlPlatform::Handle(const SDL_Event& event) {
  State& s = *state_;
  switch (event.type) {
    case SDL_QUIT:
      Closed();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Closed();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (s.window) KeepMinimumSize(s.window);
          s.windowChanged = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          s.windowChanged = true;
          break;
        default:
          break;
      }
      break;
    default:
      if (HandleInput(event) && s.window) s.ToggleFullscreen();
      break;
  }
}

// Reads the host's input at most once per PumpInterval; events queued in between
// (SDL_PushEvent) are handled at once.
void SdlPlatform::Pump() {
  State& s = *state_;
  if (!VideoReady()) return;
  const int64_t nowNs = NowNs();
  if (nowNs - s.lastPumpNs >= PumpIntervalNs) {
    s.lastPumpNs = nowNs;
    s.eventsQueued = false;
    SDL_PumpEvents();
  } else if (!s.eventsQueued.exchange(false)) {
    return;
  }
  HandleQueued();
}

// The events SDL has queued, as one batch: a key-down's text event comes in the same one.
void SdlPlatform::HandleQueued() {
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
  InputBatchDone();
  AnswerClose();
}

// Sleeps until deadline, handling host events as they come.
void SdlPlatform::SleepUntil(int64_t deadlineNs) {
  State& s = *state_;
  for (;;) {
    Pump();
    if (s.windowChanged) Present();
    const int64_t now = NowNs();
    if (now >= deadlineNs) return;
    const int64_t leftMs = (deadlineNs - now) / 1'000'000;
    if (VideoReady() && leftMs >= 2) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(leftMs - 1))) {
        Handle(event);
        HandleQueued();
      }
    } else {
      std::this_thread::sleep_for(std::chrono::nanoseconds(deadlineNs - now));
    }
  }
}

PixelBox SdlPlatform::PictureArea() {
  State& s = *state_;
  if (!s.window) return {};
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(s.window, &windowW, &windowH);
  return PictureBox(windowW, windowH);
}

void SdlPlatform::WarpPointer(int windowX, int windowY) { SDL_WarpMouseInWindow(state_->window, windowX, windowY); }

void SdlPlatform::ShowTitle(const char* title) {
  if (state_->window) SDL_SetWindowTitle(state_->window, title);
}

Answer SdlPlatform::AskYesNo(const char* title, const char* text) {
  return SdlAskYesNo(state_->window, title, text);
}
