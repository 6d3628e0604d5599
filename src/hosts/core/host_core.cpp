#include "hosts/core/host_core.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "screen/colour.h"
#include "screen/window_picture.h"

namespace {

constexpr int PointerCentre = 8;  // the sprite's centre lies 8 pixels right and down
constexpr int64_t NsPerMs = 1'000'000;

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

}  // namespace

int64_t HostCore::TickAt(int64_t ns) { return static_cast<int64_t>(__int128{ns} * RetraceMilliHz / 1'000'000'000'000); }

int64_t HostCore::TickStart(int64_t tick) {
  const __int128 scaled = static_cast<__int128>(tick) * 1'000'000'000'000;
  return static_cast<int64_t>((scaled + RetraceMilliHz - 1) / RetraceMilliHz);
}

int64_t HostCore::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - epoch_).count();
}

bool HostCore::EnsureVideo() {
  if (!videoReady_) videoReady_ = StartVideo();
  return videoReady_;
}

bool HostCore::HandleInput(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return keyboard_.Pressed(event.key);
    case SDL_TEXTINPUT:
      keyboard_.Typed(event.text.text);
      break;
    case SDL_KEYUP:
      keyboard_.Released(event.key);
      break;
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      Input().ButtonPressed(DriverButton(event.button.button));
      break;
    case SDL_MOUSEBUTTONUP:
      Input().ButtonReleased(DriverButton(event.button.button));
      releasedX_ = event.button.x;
      releasedY_ = event.button.y;
      break;
    case SDL_DROPFILE:
      if (event.drop.file) FileDropped(event.drop.file);
      SDL_free(event.drop.file);
      break;
    default:
      break;
  }
  return false;
}

void HostCore::PointerAt(int windowX, int windowY) {
  pointerX_ = windowX;
  pointerY_ = windowY;
}

uint16_t HostCore::MouseReset() { return EnsureVideo() ? 0xFFFF : 0; }

void HostCore::SetVideoMode(int mode) {
  if (mode != 0x13) {
    CloseScreen();
    return;
  }
  // The mode set clears video memory and the palette.
  std::memset(screen_, 0, FrameSize);
  std::fill(std::begin(palette_), std::end(palette_), WidenColour(0, 0, 0));
  if (EnsureVideo()) OpenScreen();
  Pump();
  Present();
}

void HostCore::WaitRetrace() {
  Input().FrameTested();
  Pump();
  const int64_t next = std::max(TickAt(NowNs()), lastRetraceTick_) + 1;
  SleepUntil(TickStart(next));
  lastRetraceTick_ = std::max(next, TickAt(NowNs()));
}

void HostCore::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  palette_[index] = WidenColour(red, green, blue);
}

// A second copy within one retrace period waits for the next, so a loop of copies
// does not spin.
void HostCore::ShowFrame(const uint8_t* frame) {
  std::memcpy(screen_, frame, FrameSize);
  Pump();
  if (TickAt(NowNs()) <= lastCopyTick_) SleepUntil(TickStart(lastCopyTick_ + 1));
  lastCopyTick_ = TickAt(NowNs());
  Input().FrameShown();
  ++framesShown_;
  Present();
}

// From the button events, not the host's state, which misses a press and release
// pumped together.
bool HostCore::ButtonDown() {
  const bool down = InputBackend::ButtonDown();
  return videoReady_ && down;
}

void HostCore::ReadMouse(uint16_t& x, uint16_t& y) {
  Pump();
  int frameX = parkedX_ + PointerCentre, frameY = parkedY_ + PointerCentre;
  const PixelBox picture = PictureArea();
  if (!picture.Empty()) {
    // A move that came after a click's release, before its frame, does not carry it away.
    const bool latched = Input().ClickLatched();
    const FramePoint at = FrameAt(picture, latched ? releasedX_ : pointerX_, latched ? releasedY_ : pointerY_);
    frameX = at.x;
    frameY = at.y;
  }
  x = static_cast<uint16_t>(std::clamp(frameX - PointerCentre, minX_, maxX_));
  y = static_cast<uint16_t>(std::clamp(frameY - PointerCentre, minY_, maxY_));
}

// After the host's events: the window's size as it is now.
void HostCore::PlacePointer(int x, int y) {
  parkedX_ = x;
  parkedY_ = y;
  const PixelBox picture = PictureArea();
  if (picture.Empty()) return;
  // The first host pixel whose frame position is the sprite's centre.
  const FramePoint at = WindowAt(picture, x + PointerCentre, y + PointerCentre);
  PointerAt(at.x, at.y);
  WarpPointer(at.x, at.y);
}

void HostCore::SetMouseWindow(int x1, int y1, int x2, int y2) {
  minX_ = std::min(x1, x2);
  maxX_ = std::max(x1, x2);
  minY_ = std::min(y1, y2);
  maxY_ = std::max(y1, y2);
}

void HostCore::DelayMs(uint16_t ms) {
  const int64_t deadline = NowNs() + int64_t{ms} * NsPerMs;
  Pump();
  Present();
  SleepUntil(deadline);
}

uint32_t HostCore::ElapsedMs() { return static_cast<uint32_t>(NowNs() / NsPerMs); }

void HostCore::SetWindowTitle(const char* title) {
  title_ = title;
  ShowTitle(title);
}
