/*
 * Compares a new frame with a stored copy of the last one and returns boxes covering the pixels
 * whose visible colour changed. Take finds one span per row, and AddRowSpan merges it into the
 * latest box or starts another. The stored copies are then refreshed for the next call.
 */
#include "screen/frame_changes.h"

#include <algorithm>
#include <cstring>

namespace {
// Spans of consecutive rows this close together share one box: fewer, slightly larger updates.
constexpr int JoinGapPx = 16;
}  // namespace

void FrameChanges::AddRowSpan(int y, int first, int last) {
  if (!changedFramePx_.empty()) {
    PixelBox& box = changedFramePx_.back();
    // Rows arrive from top to bottom, so only the latest box can continue. A box over columns 10
    // to 14 takes a span starting as late as column 31.
    if (box.y + box.h == y && first <= box.x + box.w + JoinGapPx && last >= box.x - JoinGapPx) {
      int right = std::max(box.x + box.w, last + 1);
      box.x = std::min(box.x, first);
      box.w = right - box.x;
      ++box.h;
      return;
    }
  }
  changedFramePx_.push_back({first, y, last - first + 1, 1});
}

const std::vector<PixelBox>& FrameChanges::Take(const uint8_t* frame, const uint32_t* palette) {
  changedFramePx_.clear();
  if (whole_) {
    changedFramePx_.push_back({0, 0, ScreenWidth, ScreenHeight});
  } else {
    bool samePalette = std::memcmp(shownPalette_, palette, sizeof shownPalette_) == 0;
    for (int y = 0; y < ScreenHeight; ++y) {
      const uint8_t* now = frame + y * ScreenWidth;
      const uint8_t* shown = shownFrame_ + y * ScreenWidth;
      if (samePalette && std::memcmp(now, shown, ScreenWidth) == 0) continue;
      // Colours are compared, not indices: swapping between two entries of equal colour is no
      // change.
      auto differs = [&](int x) { return palette[now[x]] != shownPalette_[shown[x]]; };
      int first = 0;
      while (first < ScreenWidth && !differs(first)) ++first;
      if (first == ScreenWidth) continue;
      int last = ScreenWidth - 1;
      while (!differs(last)) --last;
      AddRowSpan(y, first, last);
    }
  }
  whole_ = false;
  std::memcpy(shownFrame_, frame, FrameSize);
  std::memcpy(shownPalette_, palette, sizeof shownPalette_);
  return changedFramePx_;
}
