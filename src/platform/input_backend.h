// A backend whose keys and buttons reach the program through the input model: the reads
// of the buttons and the keyboard, written once for the hosts and the scripted backend.
// Each read first has the backend bring the model up to date.
#pragma once

#include <cstdint>

#include "platform/input_events.h"
#include "platform/platform.h"

class InputBackend : public PlatformBackend {
 public:
  bool ButtonDown() override;
  uint32_t ButtonPresses() final;
  uint8_t ReadScanCode() final;
  bool ReadKey(uint8_t& code) final;
  bool KeyWaiting() final;
  void FlushKeyboardBuffer() final;

 protected:
  // Hands the model the input that has come since the last read.
  virtual void UpdateInput() = 0;
  InputEvents& Input() { return input_; }
  const InputEvents& Input() const { return input_; }

 private:
  InputEvents input_;
};
