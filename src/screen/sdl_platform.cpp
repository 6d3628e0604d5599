// The platform services on SDL2: one resizable window showing the 320x200 frame as a
// 4:3 picture, a steady 70.086 Hz retrace clock, the host pointer as the mouse and
// the host keyboard seen as a PC keyboard's last scan code and BIOS type-ahead buffer.
#include "screen/sdl_platform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "screen/sdl_colour.h"
#include "screen/sdl_keyboard.h"
#include "screen/sdl_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

constexpr const char* WindowTitle = "Varnok - editor";
constexpr int64_t RetraceMilliHz = 70086;  // the mode's refresh rate, 70.086 Hz
constexpr int PointerCentre = 8;           // the sprite's centre lies 8 pixels right and down

struct Rect {
  int x, y, w, h;
};

// The largest centred 4:3 rectangle of a w x h area: where the frame is shown.
Rect PictureRect(int w, int h) {
  // An area at least as wide as 4:3 gets bars at the sides: 1920x1080 gives 1440x1080 at x = 240.
  // A narrower one gets them above and below: 1000x1000 gives 1000x750 at y = 125.
  if (int64_t{w} * 3 >= int64_t{h} * 4) {
    int width = h * 4 / 3;
    return {(w - width) / 2, 0, width, h};
  }
  int height = w * 3 / 4;
  return {0, (h - height) / 2, w, height};
}

// Rounds down for negative a too, where plain division would round towards 0: -1 / 3 gives -1
// here. A pointer just left of the picture thus falls in column -1, not in column 0. b must be
// positive.
int FloorDiv(int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// std::exit does not unwind the stack, so SDL is shut down here first. As this never returns, the
// event cases that end in it need no break.
[[noreturn]] void EndProgram() {
  SDL_Quit();
  std::exit(0);
}

}  // namespace

// The window objects, the picture last rendered, the retrace clock and the pointer. Everything
// from window to scaled may be null: the program then runs on without a picture, and the methods
// check before they draw.
struct SdlPlatform::State {
  bool videoReady = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame = nullptr;   // 320x200, drawn with nearest-neighbour
  SDL_Texture* scaled = nullptr;  // frame pre-scaled by whole factors, drawn linearly into the 4:3 rectangle
  int scaleX = 0, scaleY = 0;

  uint32_t palette[256] = {};
  uint8_t shown[FrameSize] = {};    // ScreenMemory as last rendered
  uint32_t shownPalette[256] = {};  // and its palette: rewriting an entry with its old colour is no change
  bool shownValid = false;
  bool windowChanged = false;

  Clock::time_point epoch = Clock::now();
  // The lowest value stands for "none yet", so the first retrace counts from the clock alone and
  // the first copy does not wait.
  int64_t lastRetraceTick = std::numeric_limits<int64_t>::min();
  int64_t lastCopyTick = std::numeric_limits<int64_t>::min();

  int pointerX = 0, pointerY = 0;  // host pointer, window coordinates
  int parkedX = 0, parkedY = 0;    // driver position while there is no window
  int minX = 0, minY = 0, maxX = 639, maxY = 199;

  SdlKeyboard keyboard;

  // Retrace ticks counted from the epoch: tick n starts at ceil(n / 70.086 Hz).
  int64_t TickAt(Clock::time_point t) const {
    // In 64 bits the product would overflow after about a day and a half of running, hence the
    // 128-bit type. Rounding down here matches the rounding up in TickStart: tick 1 starts at
    // 14268185 ns, and that time gives tick 1 again.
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
    // SDL reads this hint while it starts, so it must be set before SDL_Init. It leaves interrupt
    // and terminate signals to their usual handling instead of turning them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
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
      // videoReady stays false, so MouseReset reports no mouse and a later call starts SDL afresh.
      SDL_Quit();
      return false;
    }
    videoReady = true;
    return true;
  }

  void OpenWindow() {
    if (window || !InitVideo()) return;
    window = OpenProgramWindow(WindowTitle);
    if (!window) {
      std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
      return;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    // A renderer without render targets will still do: Render then draws the frame texture
    // straight into the window.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer) {
      frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                ScreenHeight);
    }
    // The window stays open even without a frame texture. Render then returns early, while events
    // are still handled.
    if (!frame) {
      std::fprintf(stderr, "Cannot draw into the window: %s\n", SDL_GetError());
    } else {
      SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
    }
    SetMinimumSize(window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();  // the text a key types tells which digit or minus the user's layout shows
    // No motion event comes until the pointer moves, so its starting place is worked out from the
    // desktop position less the window's.
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    pointerX = globalX - windowX;
    pointerY = globalY - windowY;
    shownValid = false;
  }

  // Textures go before their renderer, since destroying the renderer frees them as well, and the
  // renderer goes before its window. The cleared pointers let OpenWindow build everything again.
  void CloseWindow() {
    if (scaled) SDL_DestroyTexture(scaled);
    if (frame) SDL_DestroyTexture(frame);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    scaled = nullptr;
    frame = nullptr;
    renderer = nullptr;
    window = nullptr;
    scaleX = scaleY = 0;
    shownValid = false;
  }

  // The integer pre-scale of each axis: the smallest that the linear step only shrinks.
  void PrepareScaled(const Rect& target) {
    // For a 1440x1080 target the factors are 4.5 and 5.4, rounded up to 5 and 6: a 1600x1200
    // texture, which the linear step shrinks to fit.
    int kx = std::max(1, CeilDiv(target.w, ScreenWidth));
    int ky = std::max(1, CeilDiv(target.h, ScreenHeight));
    SDL_RendererInfo info;
    // The renderer's texture limit comes first, so on a very large window the linear step may have
    // to enlarge after all.
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0) {
      kx = std::max(1, std::min(kx, info.max_texture_width / ScreenWidth));
      ky = std::max(1, std::min(ky, info.max_texture_height / ScreenHeight));
    }
    // The test of scaled makes a failed creation be tried again at the next render, although the
    // factors were stored.
    if (kx == scaleX && ky == scaleY && scaled) return;
    if (scaled) SDL_DestroyTexture(scaled);
    scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, ScreenWidth * kx,
                               ScreenHeight * ky);
    if (scaled) SDL_SetTextureScaleMode(scaled, SDL_ScaleModeLinear);
    scaleX = kx;
    scaleY = ky;
  }

  void Render() {
    // Noted as shown before anything can fail, so a failed drawing is not repeated on each call
    // but waits for the next change.
    std::memcpy(shown, ScreenMemory, FrameSize);
    std::memcpy(shownPalette, palette, sizeof palette);
    shownValid = true;
    windowChanged = false;
    if (!frame) return;

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frame, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < ScreenHeight; ++y) {
      // pitch is the length of a row in bytes and may be more than ScreenWidth * 4, so each row is
      // addressed through it.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* source = shown + y * ScreenWidth;
      for (int x = 0; x < ScreenWidth; ++x) row[x] = palette[source[x]];
    }
    SDL_UnlockTexture(frame);

    int outputW = 0, outputH = 0;
    SDL_GetRendererOutputSize(renderer, &outputW, &outputH);
    Rect target = PictureRect(outputW, outputH);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (target.w > 0 && target.h > 0) {
      PrepareScaled(target);
      SDL_Rect destination{target.x, target.y, target.w, target.h};
      // Two steps keep the pixels crisp and even: nearest-neighbour enlarges by whole factors into
      // scaled, then linear filtering fits that to the rectangle. If the target cannot be set, the
      // frame is drawn in one step.
      if (scaled && SDL_SetRenderTarget(renderer, scaled) == 0) {
        SDL_RenderCopy(renderer, frame, nullptr, nullptr);
        // Back to the window before clearing, so that the clear blackens the bars around the
        // picture and not the texture just filled.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, scaled, nullptr, &destination);
      } else {
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, frame, nullptr, &destination);
      }
    } else {
      SDL_RenderClear(renderer);
    }
    SDL_RenderPresent(renderer);
  }

  void RenderIfChanged() {
    if (!window) return;
    // The whole frame and palette are compared because the program writes ScreenMemory directly
    // and nothing marks what it changed.
    if (!shownValid || windowChanged || std::memcmp(shownPalette, palette, sizeof palette) != 0 ||
        std::memcmp(shown, ScreenMemory, FrameSize) != 0) {
      Render();
    }
  }

  void ToggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    windowChanged = true;
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        EndProgram();
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            EndProgram();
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
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        windowChanged = true;
        break;
      case SDL_KEYDOWN:
        // Pressed stands first so that the keyboard records the key even while there is no window
        // to toggle.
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
      default:
        break;
    }
  }

  // The input queries call this first, so a loop that only polls a key or button still sees new
  // events. A close event ends the program from in here.
  void Pump() {
    if (!videoReady) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
  }

  // Sleeps until deadline, handling host events as they come.
  void SleepUntil(Clock::time_point deadline) {
    // Events are handled at least once, even when the deadline has already passed.
    for (;;) {
      Pump();
      if (windowChanged) RenderIfChanged();
      Clock::time_point now = Clock::now();
      if (now >= deadline) return;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      // SDL waits in whole milliseconds and may wake late, so the wait stops about one short and
      // the thread sleeps out the rest: with 14.2 ms left it waits up to 13. An event ends the
      // wait early and the loop works out the time again.
      if (videoReady && left >= 2) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left - 1))) Handle(event);
      } else {
        std::this_thread::sleep_until(deadline);
      }
    }
  }

  void PointerInFrame(int& x, int& y) const {
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    // Worked out in window coordinates, as the pointer is, while Render uses the output size in
    // pixels; the two can differ on a high-density display.
    Rect picture = PictureRect(windowW, windowH);
    if (picture.w <= 0 || picture.h <= 0) {
      x = parkedX + PointerCentre;
      y = parkedY + PointerCentre;
      return;
    }
    // In a 1920x1080 window the pointer at x = 960 gives (960 - 240) * 320 / 1440 = 160. Beside
    // the picture the result lies outside 0..319, and ReadMouse limits it.
    x = FloorDiv(int64_t{pointerX - picture.x} * ScreenWidth, picture.w);
    y = FloorDiv(int64_t{pointerY - picture.y} * ScreenHeight, picture.h);
  }
};

SdlPlatform::SdlPlatform() : state_(std::make_unique<State>()) {}

SdlPlatform::~SdlPlatform() {
  state_->CloseWindow();
  if (state_->videoReady) SDL_Quit();
}

// Starts the video system if need be, as the mouse comes with it, so this may be called before any
// mode is set.
uint16_t SdlPlatform::MouseReset() { return state_->InitVideo() ? 0xFFFF : 0; }

void SdlPlatform::SetVideoMode(int mode) {
  State& s = *state_;
  // Any other mode closes the window but leaves SDL running, so setting 0x13 later opens a new
  // one.
  if (mode != 0x13) {
    s.CloseWindow();
    return;
  }
  // The mode set clears video memory and the palette.
  std::memset(ScreenMemory, 0, FrameSize);
  std::fill(std::begin(s.palette), std::end(s.palette), WidenColour(0, 0, 0));
  // Forces a render even where the cleared memory and palette equal what was last shown.
  s.shownValid = false;
  s.OpenWindow();
  s.Pump();
  s.RenderIfChanged();
}

void SdlPlatform::WaitRetrace() {
  State& s = *state_;
  s.Pump();
  // At least one tick after both the clock and the last retrace returned. A slow caller skips
  // ticks instead of catching up: with the last at 100 and the clock in 103, it waits for 104.
  int64_t next = std::max(s.TickAt(Clock::now()), s.lastRetraceTick) + 1;
  s.SleepUntil(s.TickStart(next));
  // Waking late may land in a later tick, and that one is then recorded.
  s.lastRetraceTick = std::max(next, s.TickAt(Clock::now()));
}

void SdlPlatform::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // Nothing is drawn here: the colour appears with the next render, so a run of writes can share
  // one.
  state_->palette[index] = WidenColour(red, green, blue);
}

// Called after every whole-frame copy; a second copy within one retrace period
// waits for the next, so a loop of copies does not spin.
void SdlPlatform::ScreenChanged() {
  State& s = *state_;
  s.Pump();
  if (s.TickAt(Clock::now()) <= s.lastCopyTick) s.SleepUntil(s.TickStart(s.lastCopyTick + 1));
  // Read again after the sleep, so the tick recorded is the one this copy is shown in.
  s.lastCopyTick = s.TickAt(Clock::now());
  s.RenderIfChanged();
}

bool SdlPlatform::ButtonDown() {
  state_->Pump();
  if (!state_->videoReady) return false;
  // Left, right and middle count alike; the extra side buttons do not.
  uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  return (buttons & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK)) != 0;
}

void SdlPlatform::ReadMouse(uint16_t& x, uint16_t& y) {
  State& s = *state_;
  s.Pump();
  // The driver position is the sprite's top left corner, but the host pointer marks its centre:
  // frame column 160 reads as 152.
  int frameX = s.parkedX + PointerCentre, frameY = s.parkedY + PointerCentre;
  if (s.window) s.PointerInFrame(frameX, frameY);
  // Only the value returned is limited. The host pointer itself may roam outside the picture.
  x = static_cast<uint16_t>(std::clamp(frameX - PointerCentre, s.minX, s.maxX));
  y = static_cast<uint16_t>(std::clamp(frameY - PointerCentre, s.minY, s.maxY));
}

void SdlPlatform::SetMousePosition(int x, int y) {
  State& s = *state_;
  s.Pump();  // the window's size as it is now
  s.parkedX = x;
  s.parkedY = y;
  if (!s.window) return;
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(s.window, &windowW, &windowH);
  Rect picture = PictureRect(windowW, windowH);
  if (picture.w <= 0 || picture.h <= 0) return;
  // The first host pixel whose frame position is the sprite's centre.
  s.pointerX = picture.x + CeilDiv(int64_t{x + PointerCentre} * picture.w, ScreenWidth);
  // Rounding up undoes the rounding down in PointerInFrame: for column 210 in a picture 1000 wide,
  // 656.25 becomes 657, which reads back as 210, while 656 would read as 209.
  s.pointerY = picture.y + CeilDiv(int64_t{y + PointerCentre} * picture.h, ScreenHeight);
  // The motion event of the warp arrives later; with pointerX and pointerY already set, a
  // ReadMouse before it sees the new place.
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
  return state_->keyboard.ScanCode();
}

bool SdlPlatform::KeyWaiting() {
  state_->Pump();
  return state_->keyboard.KeyWaiting();
}

void SdlPlatform::FlushKeyboardBuffer() {
  state_->Pump();
  // The Pump before this brings in keys still queued at the host, so they are dropped too and do
  // not turn up after the flush.
  state_->keyboard.Flush();
}

void SdlPlatform::DelayMs(uint16_t ms) {
  State& s = *state_;
  // Taken before the drawing, so the time a render needs counts as part of the pause.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  s.Pump();
  // Shows what the program drew before it pauses, as the sleep itself redraws only after a window
  // change.
  s.RenderIfChanged();
  s.SleepUntil(deadline);
}
