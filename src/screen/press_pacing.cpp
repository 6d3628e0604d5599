/*
 * Paces actions of a held button: each query first has CurrentPress start a new record if
 * ButtonPresses has changed, then decides from that record.
 */
#include "screen/press_pacing.h"

#include "platform/platform.h"

PressPacing::HeldPress& PressPacing::CurrentPress() {
  const uint32_t count = ButtonPresses();
  if (!press_.known || press_.count != count) press_ = {true, count, ++lastSerial_, ElapsedMs(), true, false};
  return press_;
}

bool PressPacing::StepAllowed() {
  const HeldPress& press = CurrentPress();
  if (press.spent) return false;
  return press.firstPass || ElapsedMs() - press.startMs >= RepeatDelayMs;
}

void PressPacing::SpendHeldPress() {
  if (ButtonDown()) CurrentPress().spent = true;
}

bool OncePerPress::Take(PressPacing& pacing) {
  const PressPacing::HeldPress& press = pacing.CurrentPress();
  // Serials count from 1, so the initial press_ of 0 matches none.
  if (press.spent || press_ == press.serial) return false;
  press_ = press.serial;
  return true;
}
