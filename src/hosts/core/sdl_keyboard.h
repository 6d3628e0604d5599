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

  // A key went down (also by auto-repeat); it waits for its text until Settle. True for
  // the first press of Alt+Enter, which belongs to the window (fullscreen) and reaches the
  // program neither down nor up.
  bool Pressed(const SDL_KeyboardEvent& key);
  // The text (UTF-8) that the waiting key typed in the user's layout decides its code.
  void Typed(const char* text);
  void Released(const SDL_KeyboardEvent& key);
  // The end of a batch of host events: SDL queues a key's text with its key-down, so a
  // key still waiting typed none and goes by its symbol.
  void Settle();

 private:
  struct Press {
    SDL_Scancode host;
    uint8_t make;  // the key's own make code
    uint8_t code;  // the code it goes down with
    bool stored;
    bool repeat;
  };
  InputEvents& input_;
  int swallowedKey_ = SDL_SCANCODE_UNKNOWN;  // the Enter of Alt+Enter, until released
  bool waiting_ = false;                     // press_ has not reached the input model yet
  Press press_{};
  uint8_t sentAs_[SDL_NUM_SCANCODES] = {};   // the make code each key was last pressed as
};
