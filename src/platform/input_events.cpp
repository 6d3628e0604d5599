#include "platform/input_events.h"

#include <algorithm>

#include "platform/scan_codes.h"

namespace {
constexpr uint8_t MakeMask = 0x7F;
}

void InputEvents::KeyDown(uint8_t code, bool stored, bool repeat) {
  code &= MakeMask;
  lastCode_ = code;
  // A repeat continues the press: if that was read, the key has been seen.
  if (!repeat || !down_[code]) seen_[code] = false;
  down_[code] = true;
  if (stored) StoreKeystroke(code);
}

void InputEvents::KeyUp(uint8_t code) {
  code &= MakeMask;
  lastCode_ = code | BreakBit;
  if (down_[code] && !seen_[code] && unseenCount_ < TypeAheadCapacity) unseen_[unseenCount_++] = code;
  down_[code] = false;
}

void InputEvents::StoreKeystroke(uint8_t code) {
  if (count_ == TypeAheadCapacity) return;  // a full buffer drops the keystroke, as the BIOS does
  queue_[(head_ + count_) % TypeAheadCapacity] = code;
  ++count_;
}

uint8_t InputEvents::ScanCode() {
  if (unseenCount_ > 0) {
    const uint8_t code = unseen_[0];
    std::copy(unseen_ + 1, unseen_ + unseenCount_, unseen_);
    --unseenCount_;
    return code;
  }
  if ((lastCode_ & BreakBit) == 0) seen_[lastCode_] = true;
  return lastCode_;
}

bool InputEvents::NextKey(uint8_t& code) {
  if (count_ == 0) return false;
  code = queue_[head_];
  head_ = (head_ + 1) % TypeAheadCapacity;
  --count_;
  seen_[code & MakeMask] = true;
  // Taken here, that press has been seen: the scan code does not return it as well.
  uint8_t* const end = unseen_ + unseenCount_;
  uint8_t* const first = std::find(unseen_, end, code);
  if (first != end) {
    std::copy(first + 1, end, first);
    --unseenCount_;
  }
  return true;
}

void InputEvents::FlushKeyboard() {
  count_ = 0;
  unseenCount_ = 0;
  for (int key = 0; key < 128; ++key)
    if (down_[key]) seen_[key] = true;
}

void InputEvents::ButtonPressed(uint8_t button) {
  if (button == 0) return;
  if (buttons_ == 0) {
    heldAtFrameStart_ = false;
    heldThrough_ = false;
    ++presses_;
  }
  buttons_ |= button;
}

void InputEvents::ButtonReleased(uint8_t button) {
  if ((buttons_ & button) == 0) return;
  buttons_ &= static_cast<uint8_t>(~button);
  if (buttons_ == 0 && !heldThrough_) unseenClick_ = true;
}

void InputEvents::FrameShown() {
  latched_ = unseenClick_;
  unseenClick_ = false;
  heldAtFrameStart_ = buttons_ != 0;
}

void InputEvents::FrameTested() {
  if (buttons_ != 0 && heldAtFrameStart_) heldThrough_ = true;
}

void InputEvents::ForgetClicks() {
  unseenClick_ = false;
  latched_ = false;
  heldThrough_ = true;  // a press held now ends as a held one: its release latches nothing
}

bool InputEvents::ButtonDown() const { return buttons_ != 0 || latched_; }
