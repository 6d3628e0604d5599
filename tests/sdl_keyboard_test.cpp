// The host keyboard's events as the input model gets them: a key's code is settled once,
// by the text it typed in the same batch of events, or else by its symbol.
#include "hosts/core/sdl_keyboard.h"

#include <gtest/gtest.h>

#include "platform/input_events.h"

namespace {

constexpr int Break = 128;

SDL_KeyboardEvent Key(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_KeyboardEvent key{};
  key.keysym.scancode = scancode;
  key.keysym.sym = sym;
  key.keysym.mod = mod;
  key.repeat = repeat ? 1 : 0;
  return key;
}

struct Keyboard {
  InputEvents input;
  SdlKeyboard keys{input};
  uint8_t Next() {
    uint8_t code = 0;
    EXPECT_TRUE(input.NextKey(code));
    return code;
  }
};

TEST(SdlKeyboardBatch, TheTextOfTheSameBatchDecidesTheCodeInTheBufferAndAsTheScanCode) {
  Keyboard k;
  // A French keyboard's key 6 types the minus; its symbol says nothing.
  const SDL_KeyboardEvent six = Key(SDL_SCANCODE_6, SDLK_UNKNOWN);
  k.keys.Pressed(six);
  EXPECT_EQ(k.input.KeysWaiting(), 0);  // nothing reaches the program before the batch ends
  k.keys.Typed("-");
  k.keys.Settle();
  EXPECT_EQ(k.input.ScanCode(), 12);
  EXPECT_EQ(k.Next(), 12);
  k.keys.Released(six);
  k.keys.Settle();
  EXPECT_EQ(k.input.ScanCode(), 12 + Break);
}

TEST(SdlKeyboardBatch, WithoutTextTheSymbolDecidesAndALaterTextChangesNothing) {
  Keyboard k;
  const SDL_KeyboardEvent six = Key(SDL_SCANCODE_6, SDLK_MINUS);
  k.keys.Pressed(six);
  k.keys.Settle();
  EXPECT_EQ(k.input.ScanCode(), 12);
  k.keys.Typed("6");  // too late: the press was settled
  EXPECT_EQ(k.Next(), 12);

  const SDL_KeyboardEvent q = Key(SDL_SCANCODE_A, SDLK_q);
  k.keys.Pressed(q);
  k.keys.Released(q);  // the release settles the press first
  k.keys.Typed("1");
  k.keys.Settle();
  EXPECT_EQ(k.Next(), 0x1E);
  EXPECT_EQ(k.input.ScanCode(), 0x1E + Break);
}

TEST(SdlKeyboardBatch, SeveralKeysInOneBatchEachGetTheirOwnText) {
  Keyboard k;
  k.keys.Pressed(Key(SDL_SCANCODE_6, SDLK_UNKNOWN));
  k.keys.Typed("-");
  k.keys.Pressed(Key(SDL_SCANCODE_0, SDLK_UNKNOWN));  // no text: its symbol, none here
  k.keys.Pressed(Key(SDL_SCANCODE_2, SDLK_UNKNOWN));
  k.keys.Typed("\xC3\xA9");  // one character, not a digit
  k.keys.Pressed(Key(SDL_SCANCODE_Q, SDLK_UNKNOWN));
  k.keys.Typed("12");  // two characters decide nothing
  k.keys.Settle();
  EXPECT_EQ(k.input.KeysWaiting(), 4);
  EXPECT_EQ(k.Next(), 12);
  EXPECT_EQ(k.Next(), 11);
  EXPECT_EQ(k.Next(), 3);
  EXPECT_EQ(k.Next(), 0x10);
}

TEST(SdlKeyboardBatch, RepeatsKeepTheirCodeAndTheReleaseUsesIt) {
  Keyboard k;
  const SDL_KeyboardEvent six = Key(SDL_SCANCODE_6, SDLK_UNKNOWN);
  k.keys.Pressed(six);
  k.keys.Typed("-");
  k.keys.Settle();
  EXPECT_EQ(k.input.ScanCode(), 12);
  k.keys.Pressed(Key(SDL_SCANCODE_6, SDLK_UNKNOWN, KMOD_NONE, true));
  k.keys.Typed("-");
  k.keys.Released(six);
  k.keys.Settle();
  EXPECT_EQ(k.input.KeysWaiting(), 2);
  EXPECT_EQ(k.input.ScanCode(), 12 + Break);  // the press was read: not returned again
}

TEST(SdlKeyboardBatch, KeypadDigitsWithNumLockAndAltEnterStaysWithTheWindow) {
  Keyboard k;
  k.keys.Pressed(Key(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM));
  k.keys.Settle();
  EXPECT_EQ(k.Next(), 6);
  k.keys.Pressed(Key(SDL_SCANCODE_KP_5, SDLK_KP_5));
  k.keys.Settle();
  EXPECT_EQ(k.Next(), 0x4C);
  k.keys.Pressed(Key(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NUM));
  k.keys.Typed("-");
  k.keys.Settle();
  EXPECT_EQ(k.Next(), 74);

  const SDL_KeyboardEvent altEnter = Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(k.keys.Pressed(altEnter));
  EXPECT_FALSE(k.keys.Pressed(Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true)));
  k.keys.Released(altEnter);
  k.keys.Settle();
  EXPECT_EQ(k.input.KeysWaiting(), 0);
  EXPECT_EQ(k.input.ScanCode(), 74);  // neither press nor release of Alt+Enter
}

}  // namespace
