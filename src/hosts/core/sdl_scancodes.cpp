/*
 * Translates a host key's physical position, given as an SDL scancode, into a scan code set 1 make
 * code plus a role, by searching one constant table. SdlKeyboard looks a key up when it goes down
 * and again when it comes up. The make code found here is only a starting point: on a press,
 * LayoutScanCode gets it together with the character the key gave, and the result is what goes
 * down. The role decides how the press is passed on. Nothing here changes at run time, so lookups
 * can come in any order.
 */
#include "hosts/core/sdl_scancodes.h"

#include <SDL2/SDL_scancode.h>

#include "platform/scan_codes.h"

namespace {

// SdlKeyboard turns this role into a press with stored set to true. Keys that yield no character,
// such as the arrows and F1 to F12, have it too.
constexpr KeyRole T = KeyRole::Typed;
// These keys still go down and up through the input model, but with stored set to false. Besides
// the shifts it covers the locks, Print Screen and the Windows-era keys.
constexpr KeyRole S = KeyRole::Shift;

// Extended keys (E0 prefix) carry the byte after the prefix, so keypad Enter and
// right Ctrl share the codes of their main-block twins.
const ScanCodeEntry ScanCodeTable[] = {
    // Main block, letters
    {SDL_SCANCODE_A, 0x1E, T}, {SDL_SCANCODE_B, 0x30, T}, {SDL_SCANCODE_C, 0x2E, T},
    {SDL_SCANCODE_D, 0x20, T}, {SDL_SCANCODE_E, 0x12, T}, {SDL_SCANCODE_F, 0x21, T},
    {SDL_SCANCODE_G, 0x22, T}, {SDL_SCANCODE_H, 0x23, T}, {SDL_SCANCODE_I, 0x17, T},
    {SDL_SCANCODE_J, 0x24, T}, {SDL_SCANCODE_K, 0x25, T}, {SDL_SCANCODE_L, 0x26, T},
    {SDL_SCANCODE_M, 0x32, T}, {SDL_SCANCODE_N, 0x31, T}, {SDL_SCANCODE_O, 0x18, T},
    {SDL_SCANCODE_P, 0x19, T}, {SDL_SCANCODE_Q, 0x10, T}, {SDL_SCANCODE_R, 0x13, T},
    {SDL_SCANCODE_S, 0x1F, T}, {SDL_SCANCODE_T, 0x14, T}, {SDL_SCANCODE_U, 0x16, T},
    {SDL_SCANCODE_V, 0x2F, T}, {SDL_SCANCODE_W, 0x11, T}, {SDL_SCANCODE_X, 0x2D, T},
    {SDL_SCANCODE_Y, 0x15, T}, {SDL_SCANCODE_Z, 0x2C, T},
    // Main block, digit row
    {SDL_SCANCODE_1, ScanOne, T}, {SDL_SCANCODE_2, 0x03, T}, {SDL_SCANCODE_3, 0x04, T},
    {SDL_SCANCODE_4, 0x05, T}, {SDL_SCANCODE_5, 0x06, T}, {SDL_SCANCODE_6, 0x07, T},
    {SDL_SCANCODE_7, 0x08, T}, {SDL_SCANCODE_8, 0x09, T}, {SDL_SCANCODE_9, 0x0A, T},
    {SDL_SCANCODE_0, ScanZero, T}, {SDL_SCANCODE_MINUS, ScanMinus, T}, {SDL_SCANCODE_EQUALS, 0x0D, T},
    // Main block, the rest
    {SDL_SCANCODE_ESCAPE, ScanEscape, T},  {SDL_SCANCODE_BACKSPACE, ScanBackspace, T},
    {SDL_SCANCODE_TAB, 0x0F, T},          {SDL_SCANCODE_LEFTBRACKET, 0x1A, T},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, T}, {SDL_SCANCODE_RETURN, ScanEnter, T},
    {SDL_SCANCODE_SEMICOLON, 0x27, T},    {SDL_SCANCODE_APOSTROPHE, 0x28, T},
    {SDL_SCANCODE_GRAVE, 0x29, T},        {SDL_SCANCODE_BACKSLASH, 0x2B, T},
    {SDL_SCANCODE_NONUSHASH, 0x2B, T},    {SDL_SCANCODE_COMMA, 0x33, T},
    {SDL_SCANCODE_PERIOD, 0x34, T},       {SDL_SCANCODE_SLASH, 0x35, T},
    {SDL_SCANCODE_SPACE, 0x39, T},        {SDL_SCANCODE_NONUSBACKSLASH, 0x56, T},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, T}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D, T},
    // Shift, control, alt and the locks
    {SDL_SCANCODE_LCTRL, 0x1D, S},  {SDL_SCANCODE_RCTRL, 0x1D, S},
    {SDL_SCANCODE_LSHIFT, 0x2A, S}, {SDL_SCANCODE_RSHIFT, 0x36, S},
    {SDL_SCANCODE_LALT, 0x38, S},   {SDL_SCANCODE_RALT, 0x38, S},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, S}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, S},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, S},
    // Function keys
    {SDL_SCANCODE_F1, 0x3B, T}, {SDL_SCANCODE_F2, 0x3C, T},  {SDL_SCANCODE_F3, 0x3D, T},
    {SDL_SCANCODE_F4, 0x3E, T}, {SDL_SCANCODE_F5, 0x3F, T},  {SDL_SCANCODE_F6, 0x40, T},
    {SDL_SCANCODE_F7, 0x41, T}, {SDL_SCANCODE_F8, 0x42, T},  {SDL_SCANCODE_F9, 0x43, T},
    {SDL_SCANCODE_F10, 0x44, T}, {SDL_SCANCODE_F11, 0x57, T}, {SDL_SCANCODE_F12, 0x58, T},
    // Print Screen ends in E0 37; Pause sends E1 1D 45 E1 9D C5 at once
    {SDL_SCANCODE_PRINTSCREEN, 0x37, S}, {SDL_SCANCODE_PAUSE, 0x45, KeyRole::Pause},
    // Cursor block (E0 prefix)
    {SDL_SCANCODE_INSERT, 0x52, T}, {SDL_SCANCODE_DELETE, 0x53, T},
    {SDL_SCANCODE_HOME, 0x47, T},   {SDL_SCANCODE_END, 0x4F, T},
    {SDL_SCANCODE_PAGEUP, 0x49, T}, {SDL_SCANCODE_PAGEDOWN, 0x51, T},
    {SDL_SCANCODE_UP, 0x48, T},     {SDL_SCANCODE_DOWN, 0x50, T},
    {SDL_SCANCODE_LEFT, 0x4B, T},   {SDL_SCANCODE_RIGHT, 0x4D, T},
    // Keypad (divide and Enter with E0 prefix)
    {SDL_SCANCODE_KP_7, 0x47, T},      {SDL_SCANCODE_KP_8, 0x48, T},
    {SDL_SCANCODE_KP_9, 0x49, T},      {SDL_SCANCODE_KP_MINUS, ScanPadMinus, T},
    {SDL_SCANCODE_KP_4, 0x4B, T},      {SDL_SCANCODE_KP_5, 0x4C, T},
    {SDL_SCANCODE_KP_6, 0x4D, T},      {SDL_SCANCODE_KP_PLUS, 0x4E, T},
    {SDL_SCANCODE_KP_1, 0x4F, T},      {SDL_SCANCODE_KP_2, 0x50, T},
    {SDL_SCANCODE_KP_3, 0x51, T},      {SDL_SCANCODE_KP_0, 0x52, T},
    {SDL_SCANCODE_KP_PERIOD, 0x53, T}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, T},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, T}, {SDL_SCANCODE_KP_ENTER, ScanEnter, T},
    // Windows-era keys (E0 prefix), unknown to the BIOS
    {SDL_SCANCODE_LGUI, 0x5B, S}, {SDL_SCANCODE_RGUI, 0x5C, S},
    {SDL_SCANCODE_APPLICATION, 0x5D, S},
};

}  // namespace

// The pointer leads into the static table, so callers may keep it and must not free it. The search
// runs from host key to code only; the reverse would be ambiguous, since 0x47 belongs to both Home
// and keypad 7.
const ScanCodeEntry* FindScanCode(int hostKey) {
  for (const ScanCodeEntry& entry : ScanCodeTable) {
    // Each host key has one row, so the first match is the only one; a second row for the same key
    // would never be reached.
    if (entry.hostKey == hostKey) return &entry;
  }
  // A key without a row is no error: SdlKeyboard settles any press still waiting, then ignores the
  // key both down and up.
  return nullptr;
}
