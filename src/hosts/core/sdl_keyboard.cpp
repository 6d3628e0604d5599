#include "hosts/core/sdl_keyboard.h"

#include "platform/input_events.h"
#include "platform/scan_codes.h"
#include "hosts/core/sdl_scancodes.h"

namespace {

// The digit or minus a key's symbol stands for, 0 for any other. The text a key types
// decides where there is one; the symbol covers hosts that send none.
char32_t SymbolCharacter(const SDL_Keysym& key) {
  if (key.sym == SDLK_MINUS) return U'-';
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return static_cast<char32_t>(key.sym);
  if ((key.mod & KMOD_NUM) != 0) {
    if (key.sym == SDLK_KP_0) return U'0';
    if (key.sym >= SDLK_KP_1 && key.sym <= SDLK_KP_9) return static_cast<char32_t>(U'1' + (key.sym - SDLK_KP_1));
  }
  return 0;
}

// The one character a text holds; 0 for none, several or broken UTF-8.
char32_t OnlyCharacter(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (s[0] == 0) return 0;
  int length = s[0] < 0x80 ? 1 : (s[0] >> 5) == 0x6 ? 2 : (s[0] >> 4) == 0xE ? 3 : (s[0] >> 3) == 0x1E ? 4 : 0;
  if (length == 0) return 0;
  char32_t c = length == 1 ? s[0] : s[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    c = c << 6 | (s[i] & 0x3F);
  }
  return s[length] == 0 ? c : 0;
}

}  // namespace

bool SdlKeyboard::Pressed(const SDL_KeyboardEvent& key) {
  Settle();
  const SDL_Scancode host = key.keysym.scancode;
  if ((host == SDL_SCANCODE_RETURN || host == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0) {
    swallowedKey_ = host;
    return !key.repeat;
  }
  const ScanCodeEntry* entry = FindScanCode(host);
  if (!entry) return false;
  if (entry->role == KeyRole::Pause) {
    input_.KeyUp(entry->make);  // its make and break codes come at once
    return false;
  }
  press_ = {host, entry->make, LayoutScanCode(entry->make, SymbolCharacter(key.keysym)),
            entry->role == KeyRole::Typed, key.repeat != 0};
  waiting_ = true;
  return false;
}

void SdlKeyboard::Typed(const char* text) {
  if (!waiting_) return;
  press_.code = LayoutScanCode(press_.make, OnlyCharacter(text));
  Settle();
}

void SdlKeyboard::Settle() {
  if (!waiting_) return;
  waiting_ = false;
  sentAs_[press_.host] = press_.code;
  input_.KeyDown(press_.code, press_.stored, press_.repeat);
}

void SdlKeyboard::Released(const SDL_KeyboardEvent& key) {
  Settle();
  const SDL_Scancode host = key.keysym.scancode;
  if (host == swallowedKey_) {
    swallowedKey_ = SDL_SCANCODE_UNKNOWN;
    return;
  }
  const ScanCodeEntry* entry = FindScanCode(host);
  if (!entry || entry->role == KeyRole::Pause) return;
  input_.KeyUp(sentAs_[host] != 0 ? sentAs_[host] : entry->make);
}
