// Which parts of the 320x200 frame look different from the frame last shown: pixels
// given another colour, and pixels whose palette entry now holds another colour.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

// A rectangle of pixels: columns x..x+w-1, rows y..y+h-1; empty when w or h is not positive.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  bool operator==(const PixelBox&) const = default;
};

class FrameChanges {
 public:
  // The frame areas (frame pixels) that look different from the last frame taken,
  // which frame and palette (0xAARRGGBB per entry) now replace. Everything after
  // ForceWhole() or before the first frame.
  const std::vector<PixelBox>& Take(const uint8_t* frame, const uint32_t* palette);
  // The next Take reports the whole frame (the window lost or never had its picture).
  void ForceWhole() { whole_ = true; }

 private:
  void AddRowSpan(int y, int first, int last);
  bool whole_ = true;
  uint8_t shownFrame_[FrameSize] = {};
  uint32_t shownPalette_[256] = {};
  std::vector<PixelBox> changedFramePx_;
};
