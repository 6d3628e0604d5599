// Placeholder until the SDL2 backend lands: no window system, so no mouse.
#include "screen/sdl_platform.h"

struct SdlPlatform::State {};
SdlPlatform::SdlPlatform() = default;
SdlPlatform::~SdlPlatform() = default;
uint16_t SdlPlatform::MouseReset() { return 0; }
void SdlPlatform::SetVideoMode(int) {}
void SdlPlatform::WaitRetrace() {}
void SdlPlatform::SetPaletteEntry(uint8_t, uint8_t, uint8_t, uint8_t) {}
void SdlPlatform::ScreenChanged() {}
bool SdlPlatform::ButtonDown() { return false; }
void SdlPlatform::ReadMouse(uint16_t&, uint16_t&) {}
void SdlPlatform::SetMousePosition(int, int) {}
void SdlPlatform::SetMouseWindow(int, int, int, int) {}
uint8_t SdlPlatform::ReadScanCode() { return 0; }
bool SdlPlatform::KeyWaiting() { return false; }
void SdlPlatform::FlushKeyboardBuffer() {}
void SdlPlatform::DelayMs(uint16_t) {}
