// A platform backend that hands every call to another backend: a test backend derives
// from it and overrides only the calls it changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// Wraps a PlatformBackend and passes each call on to it, so screen, mouse, keyboard and timing all
// keep coming from the one wrapped backend. State such as waiting keys or counted clicks lives
// there and not here; an override that invents input must keep related calls in step itself, for
// example KeyWaiting with ReadKey. The wrapped backend's calls on itself do not reach a derived
// override.
class ForwardingBackend : public PlatformBackend {
 public:
  // Keeps a reference without taking ownership: inner has to outlive this object.
  explicit ForwardingBackend(PlatformBackend& inner) : inner_(inner) {}

  uint16_t MouseReset() override { return inner_.MouseReset(); }
  void SetVideoMode(int mode) override { inner_.SetVideoMode(mode); }
  void WaitRetrace() override { inner_.WaitRetrace(); }
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override {
    inner_.SetPaletteEntry(index, red, green, blue);
  }
  void ShowFrame(const uint8_t* frame) override { inner_.ShowFrame(frame); }

  bool ButtonDown() override { return inner_.ButtonDown(); }
  uint32_t ButtonPresses() override { return inner_.ButtonPresses(); }
  void ReadMouse(uint16_t& x, uint16_t& y) override { inner_.ReadMouse(x, y); }
  void SetMousePosition(int x, int y) override { inner_.SetMousePosition(x, y); }
  void ForgetClicks() override { inner_.ForgetClicks(); }
  void SetMouseWindow(int x1, int y1, int x2, int y2) override { inner_.SetMouseWindow(x1, y1, x2, y2); }

  uint8_t ReadScanCode() override { return inner_.ReadScanCode(); }
  bool ReadKey(uint8_t& code) override { return inner_.ReadKey(code); }
  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  void FlushKeyboardBuffer() override { inner_.FlushKeyboardBuffer(); }

  void DelayMs(uint16_t ms) override { inner_.DelayMs(ms); }
  uint32_t ElapsedMs() override { return inner_.ElapsedMs(); }
  void SetWindowTitle(const char* title) override { inner_.SetWindowTitle(title); }
  // The result and the path travel separately: the wrapped backend writes path in the caller's
  // string.
  bool TakeDroppedFile(std::string& path) override { return inner_.TakeDroppedFile(path); }
  void SetNumberEntry(bool open) override { inner_.SetNumberEntry(open); }
  Answer AskYesNo(const char* title, const char* text) override { return inner_.AskYesNo(title, text); }

 private:
  PlatformBackend& inner_;
};
