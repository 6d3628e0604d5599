/*
 * Passes the program's free-function calls on to one installed backend, and keeps the mouse
 * globals and the close question itself. Backend starts null, so SetPlatformBackend has to run
 * before any forwarded call. SettleAfterBox is the one routine with a loop of its own, built from
 * the same forwarded calls.
 */
#include "platform/platform.h"

#include <cstdlib>

#include "platform/scan_codes.h"

bool MousePresent = false;
uint16_t MouseX = 0;
uint16_t MouseY = 0;

namespace {
constexpr uint16_t SettleMs = 10;
constexpr uint32_t SettleLimitMs = 2000;  // a release the box swallowed is not waited for longer
PlatformBackend* Backend = nullptr;
CloseQuestion AskOnClose = nullptr;
}

// Only the pointer is kept and nothing here deletes it, so the backend must outlive its use.
void SetPlatformBackend(PlatformBackend* backend) { Backend = backend; }
PlatformBackend* GetPlatformBackend() { return Backend; }

void SetVideoMode(int mode) { Backend->SetVideoMode(mode); }
void WaitRetrace() { Backend->WaitRetrace(); }
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  Backend->SetPaletteEntry(index, red, green, blue);
}

void CopyToScreen(const uint8_t* frame) { Backend->ShowFrame(frame); }

uint16_t MouseReset() {
  uint16_t status = Backend->MouseReset();
  MousePresent = status != 0;
  return status;
}
bool ButtonDown() { return Backend->ButtonDown(); }
uint32_t ButtonPresses() { return Backend->ButtonPresses(); }
// The backend fills the globals by reference; they do not follow the pointer between calls.
void ReadMouse() { Backend->ReadMouse(MouseX, MouseY); }
void SetMousePosition(int x, int y) { Backend->SetMousePosition(x, y); }
void SetMouseWindow(int x1, int y1, int x2, int y2) { Backend->SetMouseWindow(x1, y1, x2, y2); }

uint8_t ReadScanCode() { return Backend->ReadScanCode(); }
bool ReadKey(uint8_t& code) { return Backend->ReadKey(code); }
bool KeyWaiting() { return Backend->KeyWaiting(); }
bool ButtonOrKey() { return ButtonDown() || KeyWaiting(); }
void FlushKeyboardBuffer() { Backend->FlushKeyboardBuffer(); }

void DelayMs(uint16_t ms) { Backend->DelayMs(ms); }
uint32_t ElapsedMs() { return Backend->ElapsedMs(); }

void SetWindowTitle(const char* title) { Backend->SetWindowTitle(title); }

bool TakeDroppedFile(std::string& path) { return Backend->TakeDroppedFile(path); }

void SetNumberEntry(bool open) { Backend->SetNumberEntry(open); }

Answer AskYesNo(const char* title, const char* text) {
  // Only the variable's presence counts, so an empty value also suppresses the box.
  if (std::getenv("VARNOK_NO_DIALOG")) return Answer::NoBox;
  return Backend->AskYesNo(title, text);
}

void SettleAfterBox() {
  // A button still held is marked first, so that its release during the wait latches no click.
  Backend->ForgetClicks();
  FlushKeyboardBuffer();
  // Releasing Escape makes the last byte 0x01 | 0x80 = 0x81, which ends the wait. The limit counts
  // requested delays, at most 200 rounds of 10 ms, not measured time.
  for (uint32_t waited = 0; waited < SettleLimitMs && (ButtonDown() || ReadScanCode() == ScanEscape);
       waited += SettleMs)
    DelayMs(SettleMs);
  // Drops keys that arrived during the wait, after the first flush.
  FlushKeyboardBuffer();
}

void SetCloseQuestion(CloseQuestion ask) { AskOnClose = ask; }
bool CloseConfirmed() { return AskOnClose == nullptr || AskOnClose(); }
