// Host key -> the byte a PC/AT keyboard in scan code set 1 sends last for it.
#pragma once

#include <cstdint>

enum class KeyRole : uint8_t {
  Typed,  // a keystroke the BIOS stores in its type-ahead buffer
  Shift,  // shift, control, alt, lock and other keys the BIOS does not store
  Pause,  // sends its make and break codes together on the press, nothing on release
};

struct ScanCodeEntry {
  int hostKey;   // SDL scancode
  uint8_t make;  // last byte of the make sequence (the E0 prefix dropped)
  KeyRole role;
};

// nullptr for host keys a PC keyboard does not have.
const ScanCodeEntry* FindScanCode(int hostKey);
