// The platform services on SDL2: one resizable window showing the 320x200 frame as a
// 4:3 picture, a steady 70.086 Hz retrace clock, the host pointer as the mouse and
// the host's key and button events kept in the input model the program reads.
#include "platform/sdl/sdl_platform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <thread>

#include "base/program_title.h"
#include "platform/input_events.h"
#include "platform/sdl/sdl_dialog.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/sdl/sdl_window.h"
#include "screen/colour.h"
#include "screen/window_picture.h"
#include "platform/sdl/x_errors.h"

namespace {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

constexpr int PointerCentre = 8;           // the sprite's centre lies 8 pixels right and down
constexpr int64_t PumpIntervalNs = 1'000'000;  // host input is read at most this often

// The mouse driver's bit for a host button: left, right, middle; 0 for the others.
uint8_t DriverButton(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

[[noreturn]] void EndProgram() {
  SDL_Quit();
  std::exit(0);
}

}  // namespace

struct SdlPlatform::State {
  bool videoReady = false;
  SDL_Window* window = nullptr;
  std::string title = ProgramTitle;  // also for a window opened later
  SdlPresenter presenter;

  uint32_t palette[256] = {};
  uint8_t screen[FrameSize] = {};  // the video memory: the frame last copied to the screen
  bool windowChanged = false;      // the window lost its picture: redraw it whole

  int64_t lastPumpNs = std::numeric_limits<int64_t>::min() / 2;  // since the epoch
  std::atomic<bool> eventsQueued{false};  // set by SDL for every event it queues

  Clock::time_point epoch = Clock::now();
  int64_t lastRetraceTick = std::numeric_limits<int64_t>::min();
  int64_t lastCopyTick = std::numeric_limits<int64_t>::min();

  int pointerX = 0, pointerY = 0;  // host pointer, window coordinates
  int parkedX = 0, parkedY = 0;    // driver position while there is no window
  int minX = 0, minY = 0, maxX = 639, maxY = 199;

  InputEvents input;
  SdlKeyboard keyboard{input};
  std::deque<std::string> drops;  // files dropped onto the window, kept until the editor takes them

  // Retrace ticks counted from the epoch: tick n starts at ceil(n / 70.086 Hz).
  int64_t TickAt(Clock::time_point t) const {
    __int128 ns = std::chrono::duration_cast<Nanoseconds>(t - epoch).count();
    return static_cast<int64_t>(ns * RetraceMilliHz / 1'000'000'000'000);
  }
  Clock::time_point TickStart(int64_t tick) const {
    __int128 scaled = static_cast<__int128>(tick) * 1'000'000'000'000;
    __int128 ns = (scaled + RetraceMilliHz - 1) / RetraceMilliHz;
    return epoch + Nanoseconds(static_cast<int64_t>(ns));
  }

  bool InitVideo() {
    if (videoReady) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window surface straight to the window system, not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    KeepLateSendEventErrorsHarmless();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "No window system: %s\n", SDL_GetError());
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
        this);
    videoReady = true;
    return true;
  }

  void OpenWindow() {
    if (window || !InitVideo()) return;
    window = OpenProgramWindow(title.c_str());
    if (!window) {
      std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
      return;
    }
    SetMinimumSize(window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();  // the text a key types tells which digit or minus the user's layout shows
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    pointerX = globalX - windowX;
    pointerY = globalY - windowY;
    presenter = SdlPresenter();
  }

  void CloseWindow() {
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
  }

  void Render() {
    if (!window) return;
    if (windowChanged) presenter.ForceWhole();
    windowChanged = false;
    presenter.Show(window, screen, palette);
  }

  void ToggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    windowChanged = true;
  }

  // The close button of the only window sends a close and a quit: one request for both,
  // answered when the frame is shown, outside the handling of events.
  bool closeRequested = false;
  void Closed() { closeRequested = true; }
  void AnswerClose() {
    if (!closeRequested) return;
    if (CloseConfirmed()) EndProgram();
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_QUIT);
    closeRequested = false;
  }

  void Handle(const SDL_Event& event) {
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
            if (window) KeepMinimumSize(window);
            windowChanged = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
            windowChanged = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        if (keyboard.Pressed(event.key) && window) ToggleFullscreen();
        break;
      case SDL_TEXTINPUT:
        keyboard.Typed(event.text.text);
        break;
      case SDL_KEYUP:
        keyboard.Released(event.key);
        break;
      case SDL_MOUSEMOTION:
        pointerX = event.motion.x;
        pointerY = event.motion.y;
        break;
      case SDL_DROPFILE:
        if (event.drop.file) drops.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
        break;
      case SDL_MOUSEBUTTONDOWN:
        input.ButtonPressed(DriverButton(event.button.button));
        break;
      case SDL_MOUSEBUTTONUP:
        input.ButtonReleased(DriverButton(event.button.button));
        break;
      default:
        break;
    }
  }

  // Reads the host's input at most once per PumpInterval; events queued in between
  // (SDL_PushEvent) are handled at once.
  void Pump() {
    if (!videoReady) return;
    int64_t nowNs = std::chrono::duration_cast<Nanoseconds>(Clock::now() - epoch).count();
    if (nowNs - lastPumpNs >= PumpIntervalNs) {
      lastPumpNs = nowNs;
      eventsQueued = false;
      SDL_PumpEvents();
    } else if (!eventsQueued.exchange(false)) {
      return;
    }
    HandleQueued();
  }

  // The events SDL has queued, as one batch: a key-down's text event comes in the same one.
  void HandleQueued() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
    keyboard.Settle();
  }

  // Sleeps until deadline, handling host events as they come.
  void SleepUntil(Clock::time_point deadline) {
    for (;;) {
      Pump();
      if (windowChanged) Render();
      Clock::time_point now = Clock::now();
      if (now >= deadline) return;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      if (videoReady && left >= 2) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left - 1))) {
          Handle(event);
          HandleQueued();
        }
      } else {
        std::this_thread::sleep_until(deadline);
      }
    }
  }

  void PointerInFrame(int& x, int& y) const {
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    PixelBox picture = PictureBox(windowW, windowH);
    if (picture.w <= 0 || picture.h <= 0) {
      x = parkedX + PointerCentre;
      y = parkedY + PointerCentre;
      return;
    }
    const FramePoint at = FrameAt(picture, pointerX, pointerY);
    x = at.x;
    y = at.y;
  }
};

SdlPlatform::SdlPlatform() : state_(std::make_unique<State>()) {}

SdlPlatform::~SdlPlatform() {
  state_->CloseWindow();
  if (state_->videoReady) SDL_Quit();
}

uint16_t SdlPlatform::MouseReset() { return state_->InitVideo() ? 0xFFFF : 0; }

void SdlPlatform::SetVideoMode(int mode) {
  State& s = *state_;
  if (mode != 0x13) {
    s.CloseWindow();
    return;
  }
  // The mode set clears video memory and the palette.
  std::memset(s.screen, 0, FrameSize);
  std::fill(std::begin(s.palette), std::end(s.palette), WidenColour(0, 0, 0));
  s.OpenWindow();
  s.Pump();
  s.Render();
}

void SdlPlatform::WaitRetrace() {
  State& s = *state_;
  s.Pump();
  int64_t next = std::max(s.TickAt(Clock::now()), s.lastRetraceTick) + 1;
  s.SleepUntil(s.TickStart(next));
  s.lastRetraceTick = std::max(next, s.TickAt(Clock::now()));
}

void SdlPlatform::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  state_->palette[index] = WidenColour(red, green, blue);
}

// A second copy within one retrace period waits for the next, so a loop of copies
// does not spin.
void SdlPlatform::ShowFrame(const uint8_t* frame) {
  State& s = *state_;
  std::memcpy(s.screen, frame, FrameSize);
  s.Pump();
  s.AnswerClose();
  if (s.TickAt(Clock::now()) <= s.lastCopyTick) s.SleepUntil(s.TickStart(s.lastCopyTick + 1));
  s.lastCopyTick = s.TickAt(Clock::now());
  s.input.FrameShown();
  s.Render();
}

// From the button events, not the host's state, which misses a press and release
// pumped together.
bool SdlPlatform::ButtonDown() {
  state_->Pump();
  if (!state_->videoReady) return false;
  return state_->input.ButtonDown();
}

uint32_t SdlPlatform::ButtonPresses() {
  state_->Pump();
  return state_->input.Presses();
}

void SdlPlatform::ReadMouse(uint16_t& x, uint16_t& y) {
  State& s = *state_;
  s.Pump();
  int frameX = s.parkedX + PointerCentre, frameY = s.parkedY + PointerCentre;
  if (s.window) s.PointerInFrame(frameX, frameY);
  x = static_cast<uint16_t>(std::clamp(frameX - PointerCentre, s.minX, s.maxX));
  y = static_cast<uint16_t>(std::clamp(frameY - PointerCentre, s.minY, s.maxY));
}

void SdlPlatform::SetMousePosition(int x, int y) {
  State& s = *state_;
  s.Pump();  // the window's size as it is now
  s.input.ForgetClicks();
  s.parkedX = x;
  s.parkedY = y;
  if (!s.window) return;
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(s.window, &windowW, &windowH);
  PixelBox picture = PictureBox(windowW, windowH);
  if (picture.w <= 0 || picture.h <= 0) return;
  // The first host pixel whose frame position is the sprite's centre.
  const FramePoint at = WindowAt(picture, x + PointerCentre, y + PointerCentre);
  s.pointerX = at.x;
  s.pointerY = at.y;
  SDL_WarpMouseInWindow(s.window, s.pointerX, s.pointerY);
}

void SdlPlatform::SetMouseWindow(int x1, int y1, int x2, int y2) {
  State& s = *state_;
  s.minX = std::min(x1, x2);
  s.maxX = std::max(x1, x2);
  s.minY = std::min(y1, y2);
  s.maxY = std::max(y1, y2);
}

uint8_t SdlPlatform::ReadScanCode() {
  state_->Pump();
  return state_->input.ScanCode();
}

bool SdlPlatform::ReadKey(uint8_t& code) {
  state_->Pump();
  return state_->input.NextKey(code);
}

bool SdlPlatform::KeyWaiting() {
  state_->Pump();
  return state_->input.KeyWaiting();
}

void SdlPlatform::FlushKeyboardBuffer() {
  state_->Pump();
  state_->input.FlushKeyboard();
}

void SdlPlatform::DelayMs(uint16_t ms) {
  State& s = *state_;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  s.Pump();
  s.Render();
  s.SleepUntil(deadline);
}

uint32_t SdlPlatform::ElapsedMs() {
  const auto elapsed = Clock::now() - state_->epoch;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SdlPlatform::SetWindowTitle(const char* title) {
  State& s = *state_;
  s.title = title;
  if (s.window) SDL_SetWindowTitle(s.window, title);
}

Answer SdlPlatform::AskYesNo(const char* title, const char* text) {
  return SdlAskYesNo(state_->window, title, text);
}

bool SdlPlatform::TakeDroppedFile(std::string& path) {
  State& s = *state_;
  s.Pump();
  if (s.drops.empty()) return false;
  path = std::move(s.drops.front());
  s.drops.pop_front();
  return true;
}
