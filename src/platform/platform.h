// Platform services: video mode, palette, retrace, mouse, keyboard and delay.
// The program logic sees only these operations and globals; a backend supplies them.
#pragma once

#include <cstdint>
#include <string>

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int FrameSize = ScreenWidth * ScreenHeight;  // 64000
// The mode's retrace rate, 70.086 Hz, in thousandths of a hertz.
constexpr int64_t RetraceMilliHz = 70'086;

extern bool MousePresent;
extern uint16_t MouseX;
extern uint16_t MouseY;

// Video
void SetVideoMode(int mode);  // 0x13: the 320x200x256 window; 3: back to text (window closed)
void WaitRetrace();           // returns at the start of the next retrace tick
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);  // 6-bit components
void CopyToScreen(const uint8_t* frame);  // whole-frame copy to the screen without waiting (title screen)

// Mouse
uint16_t MouseReset();        // non-zero when a pointer device (a window system) is there
// Any button, asked afresh at every call; a click that came and went between two frames
// counts as held for the whole next frame, unless SetMousePosition moved the pointer.
bool ButtonDown();
// Presses of the button so far: a new count is a new press, however quick.
uint32_t ButtonPresses();
void ReadMouse();             // sets MouseX, MouseY
void SetMousePosition(int x, int y);
void SetMouseWindow(int x1, int y1, int x2, int y2);

// Keyboard
// The last scan-code-set-1 byte the keyboard sent; a press released before any read
// returned it is returned once first.
uint8_t ReadScanCode();
bool ReadKey(uint8_t& code);  // takes the oldest key press from the type-ahead buffer
bool KeyWaiting();            // type-ahead buffer not empty
bool ButtonOrKey();           // ButtonDown() || KeyWaiting()
void FlushKeyboardBuffer();   // forgets every key press not yet read

// Time
void DelayMs(uint16_t ms);
uint32_t ElapsedMs();  // a steady clock, for how long a button has been held

// The window's title; a backend without a window keeps it for its window to come.
void SetWindowTitle(const char* title);

// Files dropped onto the window, oldest first: false when none is waiting.
bool TakeDroppedFile(std::string& path);

// A number is being typed from now on (open) or no longer: a host whose keyboard appears
// on the screen shows it meanwhile.
void SetNumberEntry(bool open);

// Questions in a modal box over the window.
enum class Answer : uint8_t { Yes, No, NoBox };
// Asks with two buttons, Yes and No, No the default (Enter and Escape answer No). NoBox
// where no box can be shown (VARNOK_NO_DIALOG set, no window system that shows one): the
// caller then acts as it would without asking.
Answer AskYesNo(const char* title, const char* text);

// After a box: the click or key that closed it must not reach the program. Waits until the
// button and Escape are let go (two seconds at most) and drops what was typed.
void SettleAfterBox();

// What the window's close button asks before the program ends: true ends it. Set by the
// program; without one a close ends the program at once.
using CloseQuestion = bool (*)();
void SetCloseQuestion(CloseQuestion ask);
// Asked by a host when its window is closed.
bool CloseConfirmed();

// The seam: one backend at a time supplies the primitives above.
class PlatformBackend {
 public:
  virtual ~PlatformBackend() = default;
  virtual uint16_t MouseReset() = 0;
  virtual void SetVideoMode(int mode) = 0;
  virtual void WaitRetrace() = 0;
  virtual void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) = 0;
  // Copies this frame (64000 palette indices) to the screen; the end of a frame for input.
  virtual void ShowFrame(const uint8_t* frame) = 0;
  virtual bool ButtonDown() = 0;
  virtual uint32_t ButtonPresses() = 0;
  virtual void ReadMouse(uint16_t& x, uint16_t& y) = 0;
  virtual void SetMousePosition(int x, int y) = 0;
  // The press held now, and a click latched for this frame, act no more: the release
  // to come latches nothing.
  virtual void ForgetClicks() = 0;
  virtual void SetMouseWindow(int x1, int y1, int x2, int y2) = 0;
  virtual uint8_t ReadScanCode() = 0;
  virtual bool ReadKey(uint8_t& code) = 0;
  virtual bool KeyWaiting() = 0;
  virtual void FlushKeyboardBuffer() = 0;
  virtual void DelayMs(uint16_t ms) = 0;
  virtual uint32_t ElapsedMs() = 0;
  virtual void SetWindowTitle(const char* title) = 0;
  // A backend without a window never has a dropped file.
  virtual bool TakeDroppedFile(std::string& /*path*/) { return false; }
  // A host with a keyboard of its own for typing needs no word of it.
  virtual void SetNumberEntry(bool /*open*/) {}
  // A backend without a window shows no box.
  virtual Answer AskYesNo(const char* /*title*/, const char* /*text*/) { return Answer::NoBox; }
};

void SetPlatformBackend(PlatformBackend* backend);
PlatformBackend* GetPlatformBackend();
