#include "screen/press_pacing.h"

#include "platform/platform.h"

namespace {

struct HeldPress {
  bool known = false;
  uint32_t count = 0;      // ButtonPresses() while it is held
  uint64_t serial = 0;     // unique across program runs, for OncePerPress
  uint32_t startMs = 0;
  bool firstPass = false;  // no frame shown since it first acted
  bool spent = false;
};

HeldPress Press;
uint64_t LastSerial = 0;

// The press held now, begun where the host counted a new one.
HeldPress& CurrentPress() {
  const uint32_t count = ButtonPresses();
  if (!Press.known || Press.count != count) Press = {true, count, ++LastSerial, ElapsedMs(), true, false};
  return Press;
}

}  // namespace

bool StepAllowed() {
  const HeldPress& press = CurrentPress();
  if (press.spent) return false;
  return press.firstPass || ElapsedMs() - press.startMs >= RepeatDelayMs;
}

bool OncePerPress::Take() {
  const HeldPress& press = CurrentPress();
  if (press.spent || press_ == press.serial) return false;
  press_ = press.serial;
  return true;
}

void SpendHeldPress() {
  if (ButtonDown()) CurrentPress().spent = true;
}

void PassShown() { Press.firstPass = false; }

void ForgetPress() { Press.known = false; }
