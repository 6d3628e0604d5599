/*
 * Scales a palette-indexed frame into a window-sized pixel buffer and redraws only what changed.
 * Update resizes the scaler when the window size differs, takes the changed frame boxes, maps them
 * through Reach to window pixels and has Draw fill those. Build works out beforehand which frame
 * pixels each picture column and row reads and with what weight; Draw and Reach share these
 * tables, so the redrawn area matches what Draw reads. The buffer must keep its pixels between
 * calls, or ForceWhole must come first.
 */
#include "screen/window_picture.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
constexpr uint32_t Opaque = 0xFF000000u;
constexpr uint32_t BarColour = Opaque;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// (a * (256 - weight) + b * weight) / 256 per colour channel, rounded to nearest.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t keep = 256 - weight;
  // Red and blue share one word: the weights add up to 256, so a channel peaks at 255 * 256 + 128
  // = 65408 and never carries into the next.
  uint32_t redBlue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8) & 0xFF00FF;
  uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight + 0x008000) >> 8) & 0x00FF00;
  return Opaque | redBlue | green;
}

PixelBox Clip(const PixelBox& box, int w, int h) {
  int x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
  int x1 = std::min(box.x + box.w, w), y1 = std::min(box.y + box.h, h);
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

PixelBox PictureBox(int windowW, int windowH) {
  // A 1000x600 window is wider than 4:3 (3000 >= 2400), so the height decides: 800x600 at x = 100.
  // An odd spare pixel goes to the right or bottom bar.
  if (int64_t{windowW} * 3 >= int64_t{windowH} * 4) {
    int width = windowH * 4 / 3;
    return {(windowW - width) / 2, 0, width, windowH};
  }
  int height = windowW * 3 / 4;
  return {0, (windowH - height) / 2, windowW, height};
}

FramePoint FrameAt(const PixelBox& picture, int windowX, int windowY) {
  // Flooring puts the pixel just left of the picture in a negative frame column; truncation could
  // give 0, a column inside the frame.
  return {static_cast<int>(FloorDiv(int64_t{windowX - picture.x} * ScreenWidth, picture.w)),
          static_cast<int>(FloorDiv(int64_t{windowY - picture.y} * ScreenHeight, picture.h))};
}

FramePoint WindowAt(const PixelBox& picture, int frameX, int frameY) {
  // Rounding up inverts FrameAt's floor: in a picture 400 wide at x = 0, frame column 1 starts at
  // ceil(400 / 320) = 2, since window column 1 still shows frame column 0.
  return {picture.x + static_cast<int>(CeilDiv(int64_t{frameX} * picture.w, ScreenWidth)),
          picture.y + static_cast<int>(CeilDiv(int64_t{frameY} * picture.h, ScreenHeight))};
}

// The enlargement is the smallest whole factor that the linear step only shrinks. The
// linear step samples the enlarged line at each picture pixel's centre, in 256ths of a
// pixel rounded to nearest, with the edge pixels repeated beyond the ends.
void WindowScaler::Axis::Build(int framePx, int picturePx) {
  taps.assign(std::max(picturePx, 0), {});
  // A frame pixel that no picture pixel reads keeps INT_MAX and -1, so Reach finds first > last. A
  // picture 80 wide reads only columns 1 and 2 of the first four.
  firstOutPx.assign(framePx, INT_MAX);
  lastOutPx.assign(framePx, -1);
  if (picturePx <= 0) return;
  int factor = std::max(1, (picturePx + framePx - 1) / framePx);
  int64_t enlargedPx = int64_t{framePx} * factor;
  for (int i = 0; i < picturePx; ++i) {
    int64_t at = FloorDiv((2 * int64_t{i} + 1) * enlargedPx * 256 + picturePx, 2 * int64_t{picturePx}) - 128;
    int64_t left = FloorDiv(at, 256);
    auto frameOf = [&](int64_t enlarged) {
      return static_cast<int>(std::clamp<int64_t>(enlarged, 0, enlargedPx - 1) / factor);
    };
    Tap tap{frameOf(left), frameOf(left + 1), static_cast<uint32_t>(at - left * 256)};
    // Weight 0 marks a plain copy, and dropping the unused second pixel keeps it from widening
    // Reach.
    if (tap.first == tap.second || tap.weight == 0) {
      tap.second = tap.first;
      tap.weight = 0;
    }
    taps[i] = tap;
    for (int f : {tap.first, tap.second}) {
      firstOutPx[f] = std::min(firstOutPx[f], i);
      lastOutPx[f] = std::max(lastOutPx[f], i);
    }
  }
}

bool WindowScaler::Axis::Reach(int fromFramePx, int toFramePx, int& first, int& last) const {
  first = INT_MAX;
  last = -1;
  for (int f = std::max(fromFramePx, 0); f <= toFramePx && f < static_cast<int>(firstOutPx.size()); ++f) {
    first = std::min(first, firstOutPx[f]);
    last = std::max(last, lastOutPx[f]);
  }
  return first <= last;
}

void WindowScaler::Resize(int windowW, int windowH) {
  windowW_ = std::max(windowW, 0);
  windowH_ = std::max(windowH, 0);
  pictureWindowPx_ = PictureBox(windowW_, windowH_);
  // A 1x1 window gets a picture of height 0; clearing the box leaves both axes without taps, and
  // Draw paints bars alone.
  if (pictureWindowPx_.Empty()) pictureWindowPx_ = {};
  columns_.Build(ScreenWidth, pictureWindowPx_.w);
  rows_.Build(ScreenHeight, pictureWindowPx_.h);
  for (auto& line : lines_) line.assign(pictureWindowPx_.w, 0);
}

PixelBox WindowScaler::Reach(const PixelBox& frameBox) const {
  int x0, x1, y0, y1;
  if (frameBox.Empty() || !columns_.Reach(frameBox.x, frameBox.x + frameBox.w - 1, x0, x1) ||
      !rows_.Reach(frameBox.y, frameBox.y + frameBox.h - 1, y0, y1))
    return {};
  return {pictureWindowPx_.x + x0, pictureWindowPx_.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Frame row frameRow scaled across for picture columns fromPx..toPx-1, kept for the
// rest of one Draw.
const uint32_t* WindowScaler::Line(const uint8_t* frame, const uint32_t* palette, int frameRow, int fromPx,
                                   int toPx) {
  // The two rows of a tap are at most one apart, so parity gives them separate slots and fetching
  // the lower one leaves the upper one's pixels intact.
  int slot = frameRow & 1;
  uint32_t* line = lines_[slot].data();
  if (lineRow_[slot] == frameRow) return line;
  lineRow_[slot] = frameRow;
  const uint8_t* source = frame + frameRow * ScreenWidth;
  const Tap* taps = columns_.taps.data();
  for (int i = fromPx; i < toPx; ++i) {
    const Tap& tap = taps[i];
    uint32_t left = palette[source[tap.first]];
    line[i] = tap.weight == 0 ? left | Opaque : Blend(left, palette[source[tap.second]], tap.weight);
  }
  return line;
}

void WindowScaler::Draw(const uint8_t* frame, const uint32_t* palette, PixelBox windowBox, uint32_t* pixels,
                        int pitchPx) {
  const PixelBox box = Clip(windowBox, windowW_, windowH_);
  if (box.Empty()) return;
  const PixelBox& picture = pictureWindowPx_;
  int fromPx = std::clamp(box.x - picture.x, 0, picture.w);  // picture columns drawn
  int toPx = std::clamp(box.x + box.w - picture.x, 0, picture.w);
  // Line recognises a kept row by its number alone, so rows from an earlier frame, palette or
  // column range must be forgotten here.
  lineRow_[0] = lineRow_[1] = -1;
  for (int y = box.y; y < box.y + box.h; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * pitchPx;
    int pictureRow = y - picture.y;
    // Without the fromPx test, a box wholly in the left bar would be filled on to picture.x, past
    // its own right edge.
    if (pictureRow < 0 || pictureRow >= picture.h || fromPx >= toPx) {
      std::fill(row + box.x, row + box.x + box.w, BarColour);
      continue;
    }
    std::fill(row + box.x, row + picture.x + fromPx, BarColour);
    std::fill(row + picture.x + toPx, row + box.x + box.w, BarColour);
    const Tap& tap = rows_.taps[pictureRow];
    const uint32_t* upper = Line(frame, palette, tap.first, fromPx, toPx);
    uint32_t* out = row + picture.x;
    if (tap.weight == 0) {
      std::memcpy(out + fromPx, upper + fromPx, sizeof(uint32_t) * (toPx - fromPx));
    } else {
      const uint32_t* lower = Line(frame, palette, tap.second, fromPx, toPx);
      for (int i = fromPx; i < toPx; ++i) out[i] = Blend(upper[i], lower[i], tap.weight);
    }
  }
}

const std::vector<PixelBox>& WindowPicture::Update(const uint8_t* frame, const uint32_t* palette, int windowW,
                                                   int windowH, uint32_t* pixels, int pitchPx) {
  rewrittenWindowPx_.clear();
  if (windowW != scaler_.windowW() || windowH != scaler_.windowH()) {
    scaler_.Resize(windowW, windowH);
    whole_ = true;
  }
  if (whole_) changes_.ForceWhole();
  const std::vector<PixelBox>& changedFramePx = changes_.Take(frame, palette);
  if (whole_) {
    whole_ = false;
    PixelBox window{0, 0, scaler_.windowW(), scaler_.windowH()};
    scaler_.Draw(frame, palette, window, pixels, pitchPx);
    if (!window.Empty()) rewrittenWindowPx_.push_back(window);
    return rewrittenWindowPx_;
  }
  for (const PixelBox& frameBox : changedFramePx) {
    // Empty when a strong reduction skips the changed frame pixels; no window pixel depends on
    // them, so nothing needs drawing.
    PixelBox windowBox = scaler_.Reach(frameBox);
    if (windowBox.Empty()) continue;
    scaler_.Draw(frame, palette, windowBox, pixels, pitchPx);
    rewrittenWindowPx_.push_back(windowBox);
  }
  return rewrittenWindowPx_;
}
