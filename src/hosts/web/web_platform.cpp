#include "hosts/web/web_platform.h"

#include <SDL2/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "hosts/web/web_page.h"
#include "screen/frame_changes.h"

struct WebPlatform::State {
  SDL_Window* window = nullptr;  // SDL listens to the canvas's events once it has a window
  FrameChanges changes;
  std::vector<uint8_t> rgba = std::vector<uint8_t>(FrameSize * 4, 0);
  std::function<void()> frameStart;
  uint64_t frameStarted = UINT64_MAX;  // the frame whose start has run
  int paintedSpriteX = -1, paintedSpriteY = -1;  // where the pointer's layer stands
  PixelBox staleUnderSprite;  // the canvas beneath the layer, behind the layer's picture
};

WebPlatform::WebPlatform() : state_(std::make_unique<State>()) {}

WebPlatform::~WebPlatform() = default;

void WebPlatform::SetFrameStart(std::function<void()> run) { state_->frameStart = std::move(run); }

bool WebPlatform::StartVideo() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Keys reach the editor only while its canvas has the focus: the bar's buttons and the
  // page's fields keep theirs, and Tab can leave the canvas.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "No canvas: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void WebPlatform::OpenScreen() {
  State& s = *state_;
  if (s.window) return;
  // The canvas holds the frame's own 320x200 pixels; the page's style gives it 4:3.
  s.window = SDL_CreateWindow(Title().c_str(), 0, 0, ScreenWidth, ScreenHeight, 0);
  if (!s.window) {
    std::fprintf(stderr, "Cannot open the canvas: %s\n", SDL_GetError());
    return;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();  // the text a key types tells which digit or minus the user's layout shows
  s.changes.ForceWhole();
}

// Back in text mode the canvas keeps its last picture: the page says that the editor ended.
void WebPlatform::CloseScreen() {}

// Only what looks different since the last paint reaches the canvas, in one paint: the
// browser draws the canvas again once for each change. A change within the pointer's
// square (its colour cycle) goes to the pointer's layer alone; the canvas beneath that
// square is brought up to date with the next paint of the canvas.
void WebPlatform::Present() {
  State& s = *state_;
  if (!s.window) return;
  const uint8_t* screen = Screen();
  const uint32_t* palette = Palette();
  const std::vector<PixelBox>& boxes = s.changes.Take(screen, palette);
  if (boxes.empty()) return;
  // The sprite is drawn where the program last read the pointer.
  const int spriteX = MouseX, spriteY = MouseY;
  const PixelBox sprite{spriteX, spriteY, PagePointerSize, PagePointerSize};
  bool withinSprite = spriteX == s.paintedSpriteX && spriteY == s.paintedSpriteY;
  int left = ScreenWidth, top = ScreenHeight, right = 0, bottom = 0;
  const auto cover = [&](const PixelBox& box) {
    left = std::min(left, box.x);
    top = std::min(top, box.y);
    right = std::max(right, box.x + box.w);
    bottom = std::max(bottom, box.y + box.h);
  };
  for (const PixelBox& box : boxes) {
    for (int y = box.y; y < box.y + box.h; ++y) {
      for (int x = box.x; x < box.x + box.w; ++x) {
        const uint32_t colour = palette[screen[y * ScreenWidth + x]];
        uint8_t* out = &s.rgba[(static_cast<size_t>(y) * ScreenWidth + x) * 4];
        out[0] = static_cast<uint8_t>(colour >> 16);
        out[1] = static_cast<uint8_t>(colour >> 8);
        out[2] = static_cast<uint8_t>(colour);
        out[3] = 0xFF;
      }
    }
    withinSprite = withinSprite && box.x >= sprite.x && box.y >= sprite.y &&
                   box.x + box.w <= sprite.x + sprite.w && box.y + box.h <= sprite.y + sprite.h;
    cover(box);
  }
  s.paintedSpriteX = spriteX;
  s.paintedSpriteY = spriteY;
  if (withinSprite) {
    s.staleUnderSprite = sprite;
    PagePaint(s.rgba.data(), 0, 0, 0, 0, spriteX, spriteY);
    return;
  }
  if (!s.staleUnderSprite.Empty()) cover(s.staleUnderSprite);
  s.staleUnderSprite = {};
  right = std::min(right, ScreenWidth);
  bottom = std::min(bottom, ScreenHeight);
  PagePaint(s.rgba.data(), left, top, right - left, bottom - top, spriteX, spriteY);
}

// The browser queues its events while the program sleeps; here they are taken.
void WebPlatform::Pump() {
  if (!VideoReady()) return;
  SDL_PumpEvents();
  SDL_Event event;
  // Alt+Enter: a page cannot go fullscreen unasked.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) (void)HandleInput(event);
  InputBatchDone();
}

// Gives the browser its turn until the deadline, handling its events as they come.
void WebPlatform::SleepUntil(int64_t deadlineNs) {
  for (;;) {
    Pump();
    const int64_t left = deadlineNs - NowNs();
    if (left <= 0) return;
    emscripten_sleep(static_cast<unsigned>((left + 999'999) / 1'000'000));
  }
}

// The canvas is the frame: SDL's window coordinates are frame pixels.
PixelBox WebPlatform::PictureArea() {
  if (!state_->window) return {};
  return {0, 0, ScreenWidth, ScreenHeight};
}

// A page cannot move the host pointer: a position the program sets holds until it moves.
void WebPlatform::WarpPointer(int, int) {}

// The page's title is the window's.
void WebPlatform::ShowTitle(const char* title) { emscripten_set_window_title(title); }

bool WebPlatform::TakeDroppedFile(std::string& path) {
  State& s = *state_;
  Pump();
  if (s.frameStarted != FramesShown()) {
    s.frameStarted = FramesShown();
    if (s.frameStart) s.frameStart();
  }
  return PageTakeFile(path);
}

void WebPlatform::SetNumberEntry(bool open) { PageNumberEntry(open); }

// The key or click that answered belongs to the box.
Answer WebPlatform::AskYesNo(const char* title, const char* text) {
  const bool yes = PageAskYesNo(title, text, "Yes", "No");
  PageBoxClosed();
  return yes ? Answer::Yes : Answer::No;
}
