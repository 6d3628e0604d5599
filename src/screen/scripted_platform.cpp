/*
 * Plays a queue of scripted inputs to the program in place of real devices, on a virtual clock
 * that the waits advance. Each backend call goes through Enter, which begins frame 0 on the first
 * call and throws once the window is closed. WaitRetrace takes the next input, so n frames queued
 * at the start allow n - 1 retraces before ScriptExhausted. Palette writes are recorded for the
 * test, and screens too when keepScreens is set.
 */
#include "screen/scripted_platform.h"

#include <algorithm>

#include "screen/scan_codes.h"

namespace {
// The retrace rate of the 320x200 mode, 70.086 Hz, as a ratio of integers:
// tick k starts at ceil(k * RetraceMicrosNum / RetraceMicrosDen) microseconds.
constexpr uint64_t RetraceMicrosNum = 1'000'000'000;
constexpr uint64_t RetraceMicrosDen = 70'086;
constexpr int TypeAheadCapacity = 15;

// Rounding up here and down in TickAt makes the two agree: tick 1 starts at 14269, and TickAt
// gives 1 for 14269 but 0 for 14268.
uint64_t TickStart(uint64_t tick) {
  return (tick * RetraceMicrosNum + RetraceMicrosDen - 1) / RetraceMicrosDen;
}
uint64_t TickAt(uint64_t micros) { return micros * RetraceMicrosDen / RetraceMicrosNum; }
}  // namespace

ScriptedPlatform::ScriptedPlatform() = default;
ScriptedPlatform::~ScriptedPlatform() = default;

ScriptedPlatform& ScriptedPlatform::Add(const ScriptInput& input, int frames) {
  for (int i = 0; i < frames; ++i) script_.push_back(input);
  return *this;
}

// Frame 0 starts with the first platform call, so that a script added after
// construction still feeds it.
void ScriptedPlatform::Enter() {
  if (!started_) {
    started_ = true;
    if (!script_.empty()) BeginFrame();
  }
  // Checked after BeginFrame, so a close scripted for frame 0 already stops the first call.
  if (closed_) throw ProgramExit{0};
}

void ScriptedPlatform::BeginFrame() {
  ScriptInput input = script_.front();
  script_.pop_front();
  copiesThisFrame_ = 0;
  if (input.move) {
    pointer = *input.move;
    ClampPointer();
  }
  buttons_ = input.buttons;
  if (input.scanCode) scanCode_ = LayoutScanCode(*input.scanCode, input.typed);
  // Keys beyond the capacity are lost: 14 waiting and 3 typed leave 15.
  keysWaiting = std::clamp(keysWaiting + std::max(input.typeKeys, 0), 0, TypeAheadCapacity);
  if (input.close) closed_ = true;
  if (!input.drop.empty()) drops.push_back(input.drop);
}

bool ScriptedPlatform::TakeDroppedFile(std::string& path) {
  Enter();
  if (drops.empty()) return false;
  path = drops.front();
  drops.pop_front();
  return true;
}

void ScriptedPlatform::ClampPointer() {
  pointer.first = std::clamp(pointer.first, mouseWindow[0], mouseWindow[2]);
  pointer.second = std::clamp(pointer.second, mouseWindow[1], mouseWindow[3]);
}

uint16_t ScriptedPlatform::MouseReset() {
  Enter();
  return mousePresent ? 0xFFFF : 0;
}

void ScriptedPlatform::SetVideoMode(int mode) {
  Enter();
  videoMode = mode;
}

void ScriptedPlatform::WaitRetrace() {
  Enter();
  if (script_.empty()) throw ScriptExhausted{};
  // From exactly on a tick's start this still moves a whole tick on. A close in the input begun
  // below throws only at the next call.
  nowMicros = TickStart(TickAt(nowMicros) + 1);
  ++retraces;
  BeginFrame();
}

void ScriptedPlatform::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  Enter();
  paletteWrites.push_back({index, red, green, blue});
  palette_[index * 3] = red;
  palette_[index * 3 + 1] = green;
  palette_[index * 3 + 2] = blue;
}

void ScriptedPlatform::ShowFrame(const uint8_t* frame) {
  Enter();
  // Input changes only at a retrace: a loop that keeps copying without one can never end.
  if (++copiesThisFrame_ > MaxCopiesPerFrame) throw ScriptExhausted{};
  ++screenUpdates;
  std::copy(frame, frame + FrameSize, screen_.begin());
  if (onScreen) onScreen(screen_.data(), palette_);
  if (keepScreens) screens_.push_back({std::vector<uint8_t>(screen_.begin(), screen_.end()), palette_});
}

bool ScriptedPlatform::ButtonDown() {
  Enter();
  return buttons_ != 0;
}

void ScriptedPlatform::ReadMouse(uint16_t& x, uint16_t& y) {
  Enter();
  // pointer and mouseWindow are public, so a test may have changed either since the last clamp.
  ClampPointer();
  x = static_cast<uint16_t>(pointer.first);
  y = static_cast<uint16_t>(pointer.second);
}

void ScriptedPlatform::SetMousePosition(int x, int y) {
  Enter();
  pointer = {x, y};
  ClampPointer();
}

void ScriptedPlatform::SetMouseWindow(int x1, int y1, int x2, int y2) {
  Enter();
  // A mouse driver takes reversed limits in either order.
  mouseWindow = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  ClampPointer();
}

uint8_t ScriptedPlatform::ReadScanCode() {
  Enter();
  return scanCode_;
}

bool ScriptedPlatform::KeyWaiting() {
  Enter();
  return keysWaiting > 0;
}

void ScriptedPlatform::FlushKeyboardBuffer() {
  Enter();
  keysWaiting = 0;
}

void ScriptedPlatform::DelayMs(uint16_t ms) {
  Enter();
  // Time passes but no input is taken: DelayMs(150) from 0 ends within tick 10, and the next
  // WaitRetrace goes to tick 11 with the next input.
  nowMicros += uint64_t{ms} * 1000;
}
