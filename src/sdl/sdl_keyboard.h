// The host keyboard's events translated for the input model: each SDL key becomes the
// scan code set 1 make code the program reads, digits and the minus with the codes of the
// keys that carry them on a US keyboard, whatever the user's layout.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

class InputEvents;

class SdlKeyboard {
 public:
  explicit SdlKeyboard(InputEvents& input) : input_(input) {}

  // A key went down (also by auto-repeat). True for the first press of Alt+Enter, which
  // belongs to the window (fullscreen) and reaches the program neither down nor up.
  bool Pressed(const SDL_KeyboardEvent& key);
  // The text (UTF-8) that the key pressed last typed in the user's layout.
  void Typed(const char* text);
  void Released(const SDL_KeyboardEvent& key);

 private:
  InputEvents& input_;
  int swallowedKey_ = SDL_SCANCODE_UNKNOWN;  // the Enter of Alt+Enter, until released
  int typingKey_ = SDL_SCANCODE_UNKNOWN;     // the key a text event that follows belongs to
  uint8_t typingMake_ = 0;                   // that key's own make code
  uint8_t sentAs_[SDL_NUM_SCANCODES] = {};   // the make code each key was last pressed as
};
