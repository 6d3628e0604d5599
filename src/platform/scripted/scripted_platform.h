// A scripted platform backend for tests: input is given per frame or at moments of
// virtual time and reaches the program through the same input model as the host's;
// every whole-frame copy to the screen can be read back with its palette.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input_backend.h"

// Input that takes effect when a frame begins (frame n begins after the n-th retrace;
// frame 0 is everything before the first retrace, the title screen included, and
// begins with the first platform call). Buttons are the full state for the frame; a scan
// code is the byte the keyboard sends as the frame begins: a make code presses its key
// (again while it is down: the host's auto-repeat), a break code releases it, and the
// last byte stays the keyboard's state. A pointer move persists.
struct ScriptInput {
  std::optional<std::pair<int, int>> move;  // pointer moved to (x, y), driver coordinates
  uint8_t buttons = 0;                      // bit 0 left, bit 1 right, bit 2 middle
  std::optional<uint8_t> scanCode;          // the keyboard sent this byte last
  char32_t typed = 0;                       // what the host layout typed with that key (0: nothing)
  int typeKeys = 0;                         // keystrokes of keys the program reads nothing from
  bool close = false;  // the window's close button: once the program confirms, the next call throws ProgramExit{0}
  std::string drop;                         // a file dropped onto the window (empty: none)
};

// One host event at a moment of virtual time, for input with exact timings.
struct HostEvent {
  enum class Kind : uint8_t { KeyDown, KeyRepeat, KeyUp, Press, Release, Move };
  Kind kind;
  uint8_t code = 0;    // the key's make code (for KeyUp as it went down), or the buttons
  char32_t typed = 0;  // what the host layout typed with the key (0: nothing)
  int x = 0, y = 0;    // where the pointer moved to, driver coordinates
  bool stored = true;  // the key is a keystroke for the type-ahead buffer (not a shift)

  static HostEvent KeyDown(uint8_t make, char32_t typed = 0) { return {Kind::KeyDown, make, typed}; }
  static HostEvent ShiftDown(uint8_t make) { return {Kind::KeyDown, make, 0, 0, 0, false}; }
  static HostEvent KeyRepeat(uint8_t make, char32_t typed = 0) { return {Kind::KeyRepeat, make, typed}; }
  static HostEvent KeyUp(uint8_t code) { return {Kind::KeyUp, code}; }
  static HostEvent Press(uint8_t buttons = 1) { return {Kind::Press, buttons}; }
  static HostEvent Release(uint8_t buttons = 1) { return {Kind::Release, buttons}; }
  static HostEvent Move(int x, int y) { return {Kind::Move, 0, 0, x, y}; }
};

// Thrown by the backend where the real one would end the process at once.
struct ProgramExit {
  int code;
};
// Thrown when the program asks for a frame beyond the end of the script with no timed
// event to come, or keeps copying to the screen within one frame (a loop that no
// scripted input can end).
struct ScriptExhausted {};

class ScriptedPlatform final : public InputBackend {
 public:
  using Palette = std::array<uint8_t, 768>;  // 6-bit components, entry by entry

  ScriptedPlatform();
  ~ScriptedPlatform() override;

  // Script. Frames given with Add are consumed in order, one per retrace.
  ScriptedPlatform& Add(const ScriptInput& input, int frames = 1);
  // The event happens at `micros` of virtual time; the program sees it from the first
  // call after time (advanced by retraces, delays and copies within one retrace period)
  // has reached that moment. Also while the program runs; retraces go on past the
  // frames added as long as timed events are pending.
  ScriptedPlatform& At(uint64_t micros, const HostEvent& event);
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
  int KeysWaiting() const { return Input().KeysWaiting(); }  // type-ahead buffer, 15 at most
  static constexpr int MaxCopiesPerFrame = 10000;

  // PlatformBackend
  uint16_t MouseReset() override;
  void SetVideoMode(int mode) override;
  void WaitRetrace() override;
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
  void ShowFrame(const uint8_t* frame) override;
  void ReadMouse(uint16_t& x, uint16_t& y) override;
  void SetMouseWindow(int x1, int y1, int x2, int y2) override;
  void DelayMs(uint16_t ms) override;
  uint32_t ElapsedMs() override;
  void SetWindowTitle(const char* title) override;
  Answer AskYesNo(const char* title, const char* text) override;
  // The user's answers to the boxes that ask, in order; with none left no box is shown.
  std::deque<Answer> answers;
  std::vector<std::pair<std::string, std::string>> questions;  // title and text of each box shown
  std::vector<std::string> titles;  // every title set, in order

 private:
  void Enter();       // starts frame 0 on the first call; throws once the window is closed
  void UpdateInput() override { Enter(); }
  void PlacePointer(int x, int y) override;
  void BeginFrame();  // applies the next scripted input
  void ApplyTimedEvents();  // those whose moment has come, in order
  void Apply(const HostEvent& event);
  void ClampPointer();
  bool started_ = false;
  bool closed_ = false;
  int copiesThisFrame_ = 0;
  std::deque<ScriptInput> script_;
  std::multimap<uint64_t, HostEvent> timed_;  // in order of time, then of adding
  std::vector<Screen> screens_;
  Palette palette_{};
  std::array<uint8_t, FrameSize> screen_{};
  uint8_t scriptButtons_ = 0;  // the buttons the last frame input gave
  int64_t lastCopyTick_ = -1;
};
