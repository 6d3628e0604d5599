// The host's key and button events, kept so that the program reads them as it reads a
// PC: the keyboard's last scan code, a type-ahead buffer of key presses, the button state.
// Both backends feed it the same events; nothing pressed between two reads is lost.
#pragma once

#include <cstdint>

class InputEvents {
 public:
  static constexpr int TypeAheadCapacity = 15;  // keystrokes the BIOS buffer holds

  // From the host, in the order they happened. `code` is what the program reads for the
  // key; `stored`: a keystroke the type-ahead buffer takes (shifts and locks are not);
  // `repeat`: sent again by the host's auto-repeat while the key is held.
  void KeyDown(uint8_t code, bool stored, bool repeat);
  void KeyUp(uint8_t code);  // the code the key went down with
  // A keystroke in the type-ahead buffer that changes no scan code.
  void StoreKeystroke(uint8_t code);
  void ButtonPressed(uint8_t button);  // bit 0 left, bit 1 right, bit 2 middle
  void ButtonReleased(uint8_t button);
  // The frame boundary: a press that no whole frame saw held is down for the frame to
  // come once released, so every test of a frame sees each click, wherever in the frame
  // its press and release fell.
  void FrameShown();
  // The frame's tests are done (its retrace wait begins): a press held since the frame
  // began has been seen by all of them.
  void FrameTested();
  // The program moved the pointer: a click made where it was acts nowhere.
  void ForgetClicks();

  // What the program reads.
  // The last byte the keyboard sent; a press released before any read returned it is
  // returned once first.
  uint8_t ScanCode();
  // Takes the oldest key press out of the type-ahead buffer.
  bool NextKey(uint8_t& code);
  bool KeyWaiting() const { return count_ > 0; }
  int KeysWaiting() const { return count_; }
  // Forgets every key press not yet read: the buffer, and presses the scan code missed.
  void FlushKeyboard();
  // Held now, or a click latched for this frame.
  bool ButtonDown() const;
  // Up, but down for this frame for a click that ended before it: the frame reads the
  // pointer where the click was.
  bool ClickLatched() const { return buttons_ == 0 && latched_; }
  uint32_t Presses() const { return presses_; }  // from no button down to one, counted

 private:
  uint8_t lastCode_ = 0;
  bool down_[128] = {};
  bool seen_[128] = {};   // ScanCode or NextKey has returned this held key's press
  // Make codes of presses released before anything read them, oldest first.
  uint8_t unseen_[TypeAheadCapacity] = {};
  int unseenCount_ = 0;

  uint8_t queue_[TypeAheadCapacity] = {};
  int head_ = 0, count_ = 0;

  uint8_t buttons_ = 0;
  uint32_t presses_ = 0;
  bool heldAtFrameStart_ = false;  // the current press was held when this frame began
  bool heldThrough_ = false;       // every test of some frame saw the current press held
  bool unseenClick_ = false;       // a press no whole frame saw held has ended since the last boundary
  bool latched_ = false;       // that click, down for the whole current frame
};
