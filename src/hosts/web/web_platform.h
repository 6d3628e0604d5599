// The browser backend of the platform services: the 320x200 frame on the page's canvas,
// 1:1 (the page scales it), a steady 70.086 Hz retrace clock on the browser's timers,
// and SDL's browser events kept in the input model the program reads.
#pragma once

#include <functional>
#include <memory>

#include "platform/platform.h"

class WebPlatform final : public PlatformBackend {
 public:
  WebPlatform();
  ~WebPlatform() override;

  // Run once at the start of every frame, before the dropped files are taken: the page's
  // own requests (its bar) are carried out there, where the editor takes files too.
  void SetFrameStart(std::function<void()> run);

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
