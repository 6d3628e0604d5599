// The host keyboard seen as a PC keyboard: the last scan code it sent and the BIOS
// type-ahead buffer's keystroke count. Digits and the minus arrive with the codes of
// the keys that carry them on a US keyboard, whatever the user's layout.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

class SdlKeyboard {
 public:
  // A key went down (also by auto-repeat). True for the first press of Alt+Enter, which
  // belongs to the window (fullscreen) and reaches the program neither down nor up.
  bool Pressed(const SDL_KeyboardEvent& key);
  // The text (UTF-8) that the key pressed last typed in the user's layout.
  void Typed(const char* text);
  void Released(const SDL_KeyboardEvent& key);
  void Flush() { keysWaiting_ = 0; }

  uint8_t ScanCode() const { return scanCode_; }
  bool KeyWaiting() const { return keysWaiting_ > 0; }

 private:
  uint8_t scanCode_ = 0;
  int keysWaiting_ = 0;
  int swallowedKey_ = SDL_SCANCODE_UNKNOWN;  // the Enter of Alt+Enter, until released
  int typingKey_ = SDL_SCANCODE_UNKNOWN;     // the key a text event that follows belongs to
  uint8_t sentAs_[SDL_NUM_SCANCODES] = {};   // the make code each key was last pressed as
};
