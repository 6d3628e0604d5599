/*
 * Owns the two off-screen frames and draws on them. PresentFrame and DrawPanel read the global
 * pointers, so these must be set first, as AllocateFrames does. DrawPanel builds its border from
 * the line helpers, then fills the inside from PictureBuffer, whatever target it draws on.
 */
#include "screen/frames.h"

#include <cstring>
#include <new>

#include "base/runtime_error.h"

uint8_t* PictureBuffer = nullptr;
uint8_t* BackBuffer = nullptr;

namespace {
constexpr uint8_t PanelFrameColour = 95;
constexpr uint8_t PanelTint = 64;

// The frames AllocateFrames made, whatever PictureBuffer and BackBuffer point to now.
uint8_t* OwnPicture = nullptr;
uint8_t* OwnBack = nullptr;

uint8_t* AllocateFrame(const char* place) {
  auto* frame = static_cast<uint8_t*>(::operator new[](FrameSize, std::nothrow));
  if (frame == nullptr) RuntimeError(ErrOutOfMemory, place);
  std::memset(frame, 0, FrameSize);
  return frame;
}

// Takes the pointer by reference to null it; deleting null does nothing, so the first
// AllocateFrames passes through here too.
void ReleaseFrame(uint8_t*& frame) {
  ::operator delete[](frame, std::nothrow);
  frame = nullptr;
}

void HorizontalLine(uint8_t* target, int y, int x1, int x2) {
  for (int x = x1; x <= x2; ++x) PutPixel(target, x, y, PanelFrameColour);
}

void VerticalLine(uint8_t* target, int x, int y1, int y2) {
  for (int y = y1; y <= y2; ++y) PutPixel(target, x, y, PanelFrameColour);
}
}  // namespace

void AllocateFrames() {
  // Compared before the release, while OwnPicture still holds the old address, so no global is
  // left pointing at freed memory.
  if (PictureBuffer == OwnPicture) PictureBuffer = nullptr;
  if (BackBuffer == OwnBack) BackBuffer = nullptr;
  ReleaseFrame(OwnPicture);
  ReleaseFrame(OwnBack);
  PictureBuffer = OwnPicture = AllocateFrame("PictureBuffer");
  BackBuffer = OwnBack = AllocateFrame("BackBuffer");
}

void PresentFrame() {
  WaitRetrace();
  CopyToScreen(BackBuffer);
}

// With x1 = 10 and x2 = 50 the outer frame spans columns 10 to 54, the inner one 12 to 52 and the
// tint 13 to 51.
void DrawPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* target) {
  HorizontalLine(target, y1, x1, x2 + 4);
  HorizontalLine(target, y2, x1, x2 + 4);
  VerticalLine(target, x1, y1, y2);
  VerticalLine(target, x2 + 4, y1, y2);
  HorizontalLine(target, y1 + 2, x1 + 2, x2 + 2);
  HorizontalLine(target, y2 - 2, x1 + 2, x2 + 2);
  VerticalLine(target, x1 + 2, y1 + 3, y2 - 3);
  VerticalLine(target, x2 + 2, y1 + 3, y2 - 3);
  // The tint comes from the picture, so anything drawn there before is covered.
  for (int y = y1 + 3; y <= y2 - 3; ++y)
    for (int x = x1 + 3; x <= x2 + 1; ++x) {
      int at = y * ScreenWidth + x;
      // The sum wraps at 256, so picture colour 200 becomes 8.
      if (at >= 0 && at < FrameSize) target[at] = static_cast<uint8_t>(PictureBuffer[at] + PanelTint);
    }
}

bool MouseIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  int32_t x = MouseX;
  int32_t y = MouseY;
  return x1 < x && x < x2 && y1 < y && y < y2;
}
