// The SDL2 backend of the platform services (the real program's window).
#pragma once

#include <memory>

#include "platform/platform.h"

class SdlPlatform final : public PlatformBackend {
 public:
  SdlPlatform();
  ~SdlPlatform() override;

  uint16_t MouseReset() override;
  void SetVideoMode(int mode) override;
  void WaitRetrace() override;
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
  void ShowFrame(const uint8_t* frame) override;
  bool ButtonDown() override;
  uint32_t ButtonPresses() override;
  void ReadMouse(uint16_t& x, uint16_t& y) override;
  void SetMousePosition(int x, int y) override;
  void SetMouseWindow(int x1, int y1, int x2, int y2) override;
  uint8_t ReadScanCode() override;
  bool ReadKey(uint8_t& code) override;
  bool KeyWaiting() override;
  void FlushKeyboardBuffer() override;
  void DelayMs(uint16_t ms) override;
  uint32_t ElapsedMs() override;
  void SetWindowTitle(const char* title) override;
  bool TakeDroppedFile(std::string& path) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};
