// The off-screen frames and the two drawing primitives every screen is built from.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern uint8_t* PictureBuffer;  // the title picture, backdrop of every frame
extern uint8_t* BackBuffer;     // the frame being composed

// Allocates PictureBuffer, then BackBuffer (64000 bytes each, cleared); a failure ends
// the program with runtime error 203. The frames are this file's: a second call releases
// the ones the first allocated (each run starts with frames of its own), and the last
// frames stay readable until then.
void AllocateFrames();

// Waits for the next retrace, then copies BackBuffer to the screen.
void PresentFrame();

// One pixel at column x, row y of frame, addressed row by row as the video memory is;
// a pixel that would land outside the 64000 bytes is dropped.
inline void PutPixel(uint8_t* frame, int x, int y, uint8_t colour) {
  int at = y * ScreenWidth + x;
  if (at >= 0 && at < FrameSize) frame[at] = colour;
}

// Framed, tinted panel over columns x1..x2+4 and rows y1..y2 of target.
void DrawPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* target);

// True if x1 < MouseX < x2 and y1 < MouseY < y2.
bool MouseIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
