// What every SDL-based host shares: the frame and palette the program wrote, the pointer
// in the driver's window, the buttons, presses and keys through the input model, the
// steady 70.086 Hz retrace clock and the pacing of copies to the screen, the title. A
// host supplies only its event pump, its presenting and its sleeping.
#pragma once

#include <SDL2/SDL_events.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "base/program_title.h"
#include "hosts/core/sdl_keyboard.h"
#include "platform/input_backend.h"
#include "screen/frame_changes.h"

class HostCore : public InputBackend {
 public:
  uint16_t MouseReset() final;
  void SetVideoMode(int mode) final;
  void WaitRetrace() final;
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) final;
  void ShowFrame(const uint8_t* frame) final;
  bool ButtonDown() final;  // up until there is video
  void ReadMouse(uint16_t& x, uint16_t& y) final;
  void SetMouseWindow(int x1, int y1, int x2, int y2) final;
  void DelayMs(uint16_t ms) final;
  uint32_t ElapsedMs() final;
  void SetWindowTitle(const char* title) final;

 protected:
  // The host's part.
  virtual bool StartVideo() = 0;   // true once events and a screen can come
  virtual void OpenScreen() = 0;   // the 320x200 mode's window
  virtual void CloseScreen() = 0;  // back to text mode
  virtual void Pump() = 0;         // hands the host's waiting events to HandleInput
  virtual int64_t NowNs();         // a steady clock: nanoseconds since the host began
  virtual void SleepUntil(int64_t ns) = 0;  // pumping meanwhile
  virtual void Present() = 0;      // Screen() and Palette() to the window
  // Where the frame is shown, in window pixels; empty where it is not shown.
  virtual PixelBox PictureArea() = 0;
  virtual void WarpPointer(int windowX, int windowY) = 0;  // the host pointer, where it can be moved
  virtual void ShowTitle(const char* title) = 0;

  // Takes one host event the input model knows; true for the press that asks for full
  // screen (Alt+Enter), which only the host can give.
  bool HandleInput(const SDL_Event& event);
  // The end of a batch of host events: a key's text comes in the same batch as its press.
  void InputBatchDone() { keyboard_.Settle(); }
  void PointerAt(int windowX, int windowY);

  bool VideoReady() const { return videoReady_; }
  const uint8_t* Screen() const { return screen_; }
  const uint32_t* Palette() const { return palette_; }
  const std::string& Title() const { return title_; }
  uint64_t FramesShown() const { return framesShown_; }

 private:
  void UpdateInput() final { Pump(); }
  void PlacePointer(int x, int y) final;
  bool EnsureVideo();
  static int64_t TickAt(int64_t ns);  // tick n starts at ceil(n / 70.086 Hz)
  static int64_t TickStart(int64_t tick);

  bool videoReady_ = false;
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  uint32_t palette_[256] = {};
  uint8_t screen_[FrameSize] = {};  // the video memory: the frame last copied to the screen
  std::string title_ = ProgramTitle;  // also for a window opened later
  uint64_t framesShown_ = 0;

  int64_t lastRetraceTick_ = std::numeric_limits<int64_t>::min();
  int64_t lastCopyTick_ = std::numeric_limits<int64_t>::min();

  int pointerX_ = 0, pointerY_ = 0;  // the host pointer, window pixels
  int parkedX_ = 0, parkedY_ = 0;    // the driver's position where the frame is not shown
  int releasedX_ = 0, releasedY_ = 0;  // the host pointer where the buttons last came up
  int minX_ = 0, minY_ = 0, maxX_ = 639, maxY_ = 199;

  SdlKeyboard keyboard_{Input()};
};
