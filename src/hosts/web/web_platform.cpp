#include "hosts/web/web_platform.h"

#include <SDL2/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/program_title.h"
#include "platform/input_events.h"
#include "hosts/core/sdl_keyboard.h"
#include "hosts/web/web_page.h"
#include "screen/colour.h"
#include "screen/frame_changes.h"

namespace {

constexpr int64_t MicrosPerKiloSecond = 1'000'000'000;
constexpr int PointerCentre = 8;  // the sprite's centre lies 8 pixels right and down

int64_t NowMicros() { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }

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

}  // namespace

struct WebPlatform::State {
  bool videoReady = false;
  SDL_Window* window = nullptr;  // SDL listens to the canvas's events once it has a window
  std::string title = ProgramTitle;  // also for the window to come

  uint32_t palette[256] = {};
  uint8_t screen[FrameSize] = {};
  FrameChanges changes;
  std::vector<uint8_t> rgba = std::vector<uint8_t>(FrameSize * 4, 0);

  int64_t epoch = NowMicros();
  int64_t lastRetraceTick = std::numeric_limits<int64_t>::min();
  int64_t lastCopyTick = std::numeric_limits<int64_t>::min();

  // The sprite's centre in frame pixels: the canvas is the frame, so SDL's window
  // coordinates are frame pixels. A page cannot move the host pointer, so a position the
  // program sets holds until the pointer moves.
  int pointerX = PointerCentre, pointerY = PointerCentre;
  int minX = 0, minY = 0, maxX = 639, maxY = 199;

  InputEvents input;
  SdlKeyboard keyboard{input};
  std::function<void()> frameStart;
  bool frameStarted = false;

  int64_t TickAt(int64_t micros) const { return (micros - epoch) * RetraceMilliHz / MicrosPerKiloSecond; }
  int64_t TickStart(int64_t tick) const {
    return epoch + (tick * MicrosPerKiloSecond + RetraceMilliHz - 1) / RetraceMilliHz;
  }

  bool InitVideo() {
    if (videoReady) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "No canvas: %s\n", SDL_GetError());
      return false;
    }
    videoReady = true;
    return true;
  }

  void OpenWindow() {
    if (window || !InitVideo()) return;
    // The canvas holds the frame's own 320x200 pixels; the page's style gives it 4:3.
    window = SDL_CreateWindow(title.c_str(), 0, 0, ScreenWidth, ScreenHeight, 0);
    if (!window) {
      std::fprintf(stderr, "Cannot open the canvas: %s\n", SDL_GetError());
      return;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();  // the text a key types tells which digit or minus the user's layout shows
    changes.ForceWhole();
  }

  // Only what looks different since the last paint reaches the canvas, in one paint: the
  // browser draws the canvas again once for each change.
  void Render() {
    if (!window) return;
    const std::vector<PixelBox>& boxes = changes.Take(screen, palette);
    if (boxes.empty()) return;
    int left = ScreenWidth, top = ScreenHeight, right = 0, bottom = 0;
    for (const PixelBox& box : boxes) {
      for (int y = box.y; y < box.y + box.h; ++y) {
        for (int x = box.x; x < box.x + box.w; ++x) {
          const uint32_t colour = palette[screen[y * ScreenWidth + x]];
          uint8_t* out = &rgba[(static_cast<size_t>(y) * ScreenWidth + x) * 4];
          out[0] = static_cast<uint8_t>(colour >> 16);
          out[1] = static_cast<uint8_t>(colour >> 8);
          out[2] = static_cast<uint8_t>(colour);
          out[3] = 0xFF;
        }
      }
      left = std::min(left, box.x);
      top = std::min(top, box.y);
      right = std::max(right, box.x + box.w);
      bottom = std::max(bottom, box.y + box.h);
    }
    PagePaint(rgba.data(), left, top, right - left, bottom - top);
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
        (void)keyboard.Pressed(event.key);  // Alt+Enter: a page cannot go fullscreen unasked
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

  // The browser queues its events while the program sleeps; here they are taken.
  void Pump() {
    if (!videoReady) return;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
    keyboard.Settle();  // a key-down's text event comes in the same batch
  }

  // Gives the browser its turn until deadline, handling its events as they come.
  void SleepUntil(int64_t deadline) {
    for (;;) {
      Pump();
      const int64_t left = deadline - NowMicros();
      if (left <= 0) return;
      emscripten_sleep(static_cast<unsigned>((left + 999) / 1000));
    }
  }
};

WebPlatform::WebPlatform() : state_(std::make_unique<State>()) {}

WebPlatform::~WebPlatform() = default;

void WebPlatform::SetFrameStart(std::function<void()> run) { state_->frameStart = std::move(run); }

uint16_t WebPlatform::MouseReset() { return state_->InitVideo() ? 0xFFFF : 0; }

// Back to text mode the canvas keeps its last picture: the page says that the editor ended.
void WebPlatform::SetVideoMode(int mode) {
  State& s = *state_;
  if (mode != 0x13) return;
  std::memset(s.screen, 0, FrameSize);
  std::fill(std::begin(s.palette), std::end(s.palette), WidenColour(0, 0, 0));
  s.OpenWindow();
  s.Pump();
  s.Render();
}

void WebPlatform::WaitRetrace() {
  State& s = *state_;
  s.Pump();
  const int64_t next = std::max(s.TickAt(NowMicros()), s.lastRetraceTick) + 1;
  s.SleepUntil(s.TickStart(next));
  s.lastRetraceTick = std::max(next, s.TickAt(NowMicros()));
}

void WebPlatform::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  state_->palette[index] = WidenColour(red, green, blue);
}

// A second copy within one retrace period waits for the next, so a loop of copies
// does not spin.
void WebPlatform::ShowFrame(const uint8_t* frame) {
  State& s = *state_;
  std::memcpy(s.screen, frame, FrameSize);
  s.Pump();
  if (s.TickAt(NowMicros()) <= s.lastCopyTick) s.SleepUntil(s.TickStart(s.lastCopyTick + 1));
  s.lastCopyTick = s.TickAt(NowMicros());
  s.input.FrameShown();
  s.frameStarted = false;
  s.Render();
}

bool WebPlatform::ButtonDown() {
  state_->Pump();
  if (!state_->videoReady) return false;
  return state_->input.ButtonDown();
}

uint32_t WebPlatform::ButtonPresses() {
  state_->Pump();
  return state_->input.Presses();
}

void WebPlatform::ReadMouse(uint16_t& x, uint16_t& y) {
  State& s = *state_;
  s.Pump();
  x = static_cast<uint16_t>(std::clamp(s.pointerX - PointerCentre, s.minX, s.maxX));
  y = static_cast<uint16_t>(std::clamp(s.pointerY - PointerCentre, s.minY, s.maxY));
}

void WebPlatform::SetMousePosition(int x, int y) {
  State& s = *state_;
  s.Pump();
  s.input.ForgetClicks();
  s.pointerX = x + PointerCentre;
  s.pointerY = y + PointerCentre;
}

void WebPlatform::SetMouseWindow(int x1, int y1, int x2, int y2) {
  State& s = *state_;
  s.minX = std::min(x1, x2);
  s.maxX = std::max(x1, x2);
  s.minY = std::min(y1, y2);
  s.maxY = std::max(y1, y2);
}

uint8_t WebPlatform::ReadScanCode() {
  state_->Pump();
  return state_->input.ScanCode();
}

bool WebPlatform::ReadKey(uint8_t& code) {
  state_->Pump();
  return state_->input.NextKey(code);
}

bool WebPlatform::KeyWaiting() {
  state_->Pump();
  return state_->input.KeyWaiting();
}

void WebPlatform::FlushKeyboardBuffer() {
  state_->Pump();
  state_->input.FlushKeyboard();
}

void WebPlatform::DelayMs(uint16_t ms) {
  State& s = *state_;
  const int64_t deadline = NowMicros() + int64_t{ms} * 1000;
  s.Pump();
  s.Render();
  s.SleepUntil(deadline);
}

uint32_t WebPlatform::ElapsedMs() { return static_cast<uint32_t>((NowMicros() - state_->epoch) / 1000); }

// The page's title is the window's.
void WebPlatform::SetWindowTitle(const char* title) {
  state_->title = title;
  emscripten_set_window_title(title);
}

bool WebPlatform::TakeDroppedFile(std::string& path) {
  State& s = *state_;
  s.Pump();
  if (!s.frameStarted) {
    s.frameStarted = true;
    if (s.frameStart) s.frameStart();
  }
  return PageTakeFile(path);
}
