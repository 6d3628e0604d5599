// A backend whose keys and buttons reach the program through the input model: the reads
// of the buttons and the keyboard, the dropped files and the program's moves of the
// pointer, written once for the hosts and the scripted backend. Each call first has the
// backend bring the model up to date.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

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
  void ForgetClicks() final;
  // A click made where the pointer was acts nowhere once the program has moved it.
  void SetMousePosition(int x, int y) final;
  bool TakeDroppedFile(std::string& path) override;

 protected:
  // Hands the model the input that has come since the last call.
  virtual void UpdateInput() = 0;
  // Puts the pointer where the program set it (driver coordinates), after UpdateInput.
  virtual void PlacePointer(int x, int y) = 0;
  InputEvents& Input() { return input_; }
  const InputEvents& Input() const { return input_; }
  // A file dropped onto the window, kept until the program takes it.
  void FileDropped(std::string path) { drops_.push_back(std::move(path)); }

 private:
  InputEvents input_;
  std::deque<std::string> drops_;
};
