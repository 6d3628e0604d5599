#include "platform/scripted/scripted_platform.h"

#include <algorithm>

#include "platform/scan_codes.h"

namespace {
// Tick k starts at ceil(k / the retrace rate), in whole microseconds:
// ceil(k * RetraceMicrosNum / RetraceMicrosDen).
constexpr uint64_t RetraceMicrosNum = 1'000'000'000;
constexpr uint64_t RetraceMicrosDen = RetraceMilliHz;
constexpr uint8_t NoKey = 0;  // a keystroke of a key the program reads nothing from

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

ScriptedPlatform& ScriptedPlatform::At(uint64_t micros, const HostEvent& event) {
  timed_.emplace(micros, event);
  return *this;
}

// Frame 0 starts with the first platform call, so that a script added after
// construction still feeds it.
void ScriptedPlatform::Enter() {
  if (!started_) {
    started_ = true;
    ApplyTimedEvents();
    if (!script_.empty()) BeginFrame();
  }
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
  // The frame's button state, as the presses and releases that lead to it.
  const auto pressed = static_cast<uint8_t>(input.buttons & ~scriptButtons_);
  const auto released = static_cast<uint8_t>(scriptButtons_ & ~input.buttons);
  scriptButtons_ = input.buttons;
  if (released) Input().ButtonReleased(released);
  if (pressed) Input().ButtonPressed(pressed);
  if (input.scanCode) {
    const uint8_t byte = *input.scanCode;
    if (byte & BreakBit) {
      Apply(HostEvent::KeyUp(byte));
    } else {
      Apply(HostEvent::KeyRepeat(byte, input.typed));
    }
  }
  for (int i = 0; i < input.typeKeys; ++i) Input().StoreKeystroke(NoKey);
  if (input.close && CloseConfirmed()) closed_ = true;
  if (!input.drop.empty()) FileDropped(input.drop);
}

uint32_t ScriptedPlatform::ElapsedMs() {
  Enter();
  return static_cast<uint32_t>(nowMicros / 1000);
}

void ScriptedPlatform::SetWindowTitle(const char* title) {
  Enter();
  titles.emplace_back(title);
}

Answer ScriptedPlatform::AskYesNo(const char* title, const char* text) {
  Enter();
  if (answers.empty()) return Answer::NoBox;
  questions.emplace_back(title, text);
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedPlatform::ApplyTimedEvents() {
  while (!timed_.empty() && timed_.begin()->first <= nowMicros) {
    const HostEvent event = timed_.begin()->second;
    timed_.erase(timed_.begin());
    Apply(event);
  }
}

void ScriptedPlatform::Apply(const HostEvent& event) {
  switch (event.kind) {
    case HostEvent::Kind::KeyDown:
    case HostEvent::Kind::KeyRepeat:
      // A repeat of a key that is not down is its first press.
      Input().KeyDown(LayoutScanCode(event.code, event.typed), event.stored,
                     event.kind == HostEvent::Kind::KeyRepeat);
      break;
    case HostEvent::Kind::KeyUp:
      Input().KeyUp(event.code);
      break;
    case HostEvent::Kind::Press:
      Input().ButtonPressed(event.code);
      break;
    case HostEvent::Kind::Release:
      Input().ButtonReleased(event.code);
      break;
    case HostEvent::Kind::Move:
      pointer = {event.x, event.y};
      ClampPointer();
      break;
  }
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
  Input().FrameTested();
  Enter();
  if (script_.empty() && timed_.empty()) throw ScriptExhausted{};
  nowMicros = TickStart(TickAt(nowMicros) + 1);
  ++retraces;
  ApplyTimedEvents();
  if (script_.empty()) {
    copiesThisFrame_ = 0;
  } else {
    BeginFrame();
  }
}

void ScriptedPlatform::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  Enter();
  paletteWrites.push_back({index, red, green, blue});
  palette_[index * 3] = red;
  palette_[index * 3 + 1] = green;
  palette_[index * 3 + 2] = blue;
}

// A second copy within one retrace period waits for the next, as on the host.
void ScriptedPlatform::ShowFrame(const uint8_t* frame) {
  Enter();
  // Frame input changes only at a retrace: a loop that keeps copying without one, with
  // no timed event to come, can never end.
  if (++copiesThisFrame_ > MaxCopiesPerFrame && timed_.empty()) throw ScriptExhausted{};
  const auto tick = static_cast<int64_t>(TickAt(nowMicros));
  if (tick <= lastCopyTick_) nowMicros = TickStart(static_cast<uint64_t>(lastCopyTick_) + 1);
  lastCopyTick_ = static_cast<int64_t>(TickAt(nowMicros));
  ApplyTimedEvents();
  Input().FrameShown();
  ++screenUpdates;
  std::copy(frame, frame + FrameSize, screen_.begin());
  if (onScreen) onScreen(screen_.data(), palette_);
  if (keepScreens) screens_.push_back({std::vector<uint8_t>(screen_.begin(), screen_.end()), palette_});
}

void ScriptedPlatform::ReadMouse(uint16_t& x, uint16_t& y) {
  Enter();
  ClampPointer();
  x = static_cast<uint16_t>(pointer.first);
  y = static_cast<uint16_t>(pointer.second);
}

void ScriptedPlatform::PlacePointer(int x, int y) {
  pointer = {x, y};
  ClampPointer();
}

void ScriptedPlatform::SetMouseWindow(int x1, int y1, int x2, int y2) {
  Enter();
  // A mouse driver takes reversed limits in either order.
  mouseWindow = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  ClampPointer();
}

void ScriptedPlatform::DelayMs(uint16_t ms) {
  Enter();
  nowMicros += uint64_t{ms} * 1000;
  ApplyTimedEvents();
}
