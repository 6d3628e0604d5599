// A backend with nothing behind it: a pointer device that is there, no button, no key, a
// clock that stands still, and nowhere that a frame, palette or title goes. A test or
// benchmark derives from it to see the few calls it is about.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class NullPlatform : public PlatformBackend {
 public:
  uint16_t MouseReset() override { return 1; }
  void SetVideoMode(int) override {}
  void WaitRetrace() override {}
  void SetPaletteEntry(uint8_t, uint8_t, uint8_t, uint8_t) override {}
  void ShowFrame(const uint8_t*) override {}
  bool ButtonDown() override { return false; }
  uint32_t ButtonPresses() override { return 0; }
  void ReadMouse(uint16_t&, uint16_t&) override {}
  void SetMousePosition(int, int) override {}
  void ForgetClicks() override {}
  void SetMouseWindow(int, int, int, int) override {}
  uint8_t ReadScanCode() override { return 0; }
  bool ReadKey(uint8_t&) override { return false; }
  bool KeyWaiting() override { return false; }
  void FlushKeyboardBuffer() override {}
  void DelayMs(uint16_t) override {}
  uint32_t ElapsedMs() override { return 0; }
  void SetWindowTitle(const char*) override {}
};
