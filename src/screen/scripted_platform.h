// A scripted platform backend for tests: input is given per frame, time is virtual,
// and every whole-frame copy to the screen can be read back with its palette.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/platform.h"

// Input that takes effect when a frame begins (frame n begins after the n-th retrace;
// frame 0 is everything before the first retrace, the title screen included, and
// begins with the first platform call). Buttons are the full state for the frame;
// a scan code and a pointer move persist until a later input changes them.
struct ScriptInput {
  std::optional<std::pair<int, int>> move;  // pointer moved to (x, y), driver coordinates
  uint8_t buttons = 0;                      // bit 0 left, bit 1 right, bit 2 middle
  std::optional<uint8_t> scanCode;          // the keyboard sent this byte last
  char32_t typed = 0;                       // what the host layout typed with that key (0: nothing)
  int typeKeys = 0;                         // keystrokes added to the type-ahead buffer
  bool close = false;                       // the window is closed: the next call throws ProgramExit{0}
  std::string drop;                         // a file dropped onto the window (empty: none)
};

// Thrown by the backend where the real one would end the process at once.
struct ProgramExit {
  int code;
};
// Thrown when the program asks for a frame beyond the end of the script, or keeps
// copying to the screen within one frame (a loop that no scripted input can end).
struct ScriptExhausted {};

class ScriptedPlatform final : public PlatformBackend {
 public:
  using Palette = std::array<uint8_t, 768>;  // 6-bit components, entry by entry

  ScriptedPlatform();
  ~ScriptedPlatform() override;

  // Script. Frames given with Add are consumed in order, one per retrace.
  ScriptedPlatform& Add(const ScriptInput& input, int frames = 1);
  bool mousePresent = true;  // what MouseReset reports
  bool keepScreens = false;  // keep a copy of every screen update in Screens()

  // Results.
  struct Screen {
    std::vector<uint8_t> pixels;  // 64000 palette indices
    Palette palette;
  };
  const std::vector<Screen>& Screens() const { return screens_; }
  std::function<void(const uint8_t* pixels, const Palette& palette)> onScreen;
  const Palette& CurrentPalette() const { return palette_; }
  // Palette writes are kept as given; the real DAC would use only the low 6 bits.
  struct PaletteWrite {
    uint8_t index, red, green, blue;
  };
  std::vector<PaletteWrite> paletteWrites;
  int videoMode = 3;
  int screenUpdates = 0;    // ShowFrame calls
  int retraces = 0;         // frames begun after the title (WaitRetrace calls)
  uint64_t nowMicros = 0;   // virtual time
  std::array<int, 4> mouseWindow{0, 0, 639, 199};
  std::pair<int, int> pointer{0, 0};  // where the driver has the pointer
  int keysWaiting = 0;                // type-ahead buffer, 15 keystrokes at most
  static constexpr int MaxCopiesPerFrame = 10000;

  // PlatformBackend
  uint16_t MouseReset() override;
  void SetVideoMode(int mode) override;
  void WaitRetrace() override;
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
  void ShowFrame(const uint8_t* frame) override;
  bool ButtonDown() override;
  void ReadMouse(uint16_t& x, uint16_t& y) override;
  void SetMousePosition(int x, int y) override;
  void SetMouseWindow(int x1, int y1, int x2, int y2) override;
  uint8_t ReadScanCode() override;
  bool KeyWaiting() override;
  void FlushKeyboardBuffer() override;
  void DelayMs(uint16_t ms) override;
  bool TakeDroppedFile(std::string& path) override;
  std::deque<std::string> drops;  // dropped files not yet taken

 private:
  void Enter();       // starts frame 0 on the first call; throws once the window is closed
  void BeginFrame();  // applies the next scripted input
  void ClampPointer();
  bool started_ = false;
  bool closed_ = false;
  int copiesThisFrame_ = 0;
  std::deque<ScriptInput> script_;
  std::vector<Screen> screens_;
  Palette palette_{};
  std::array<uint8_t, FrameSize> screen_{};
  uint8_t buttons_ = 0;
  uint8_t scanCode_ = 0;
};

// Runs VarnokMain on backend, installed as the platform; returns the exit code,
// also when the program ended through ProgramExit. ScriptExhausted propagates.
int RunScripted(ScriptedPlatform& backend);
