// The 320x200 frame as a 4:3 picture in a window of any size, scaled on the CPU into a
// plain buffer of 0xAARRGGBB pixels: each axis first enlarged by a whole factor with
// nearest-neighbour, then shrunk linearly into the largest centred 4:3 rectangle, with
// black bars around it.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/frame_changes.h"

// The largest centred 4:3 rectangle of a windowW x windowH area: where the frame is shown.
PixelBox PictureBox(int windowW, int windowH);

// Between window and frame pixels of a frame shown in picture (not empty): the frame pixel
// a window pixel shows (outside the frame for one outside the picture), and the first
// window pixel that shows a frame pixel.
struct FramePoint {
  int x = 0, y = 0;
  bool operator==(const FramePoint&) const = default;
};
FramePoint FrameAt(const PixelBox& picture, int windowX, int windowY);
FramePoint WindowAt(const PixelBox& picture, int frameX, int frameY);

// The scaling for one window size. Every window pixel is a pure function of the frame,
// the palette and the window size, whether drawn alone or with the whole window.
class WindowScaler {
 public:
  void Resize(int windowW, int windowH);
  int windowW() const { return windowW_; }
  int windowH() const { return windowH_; }
  const PixelBox& picture() const { return pictureWindowPx_; }

  // The window pixels whose colour depends on any frame pixel of frameBox.
  PixelBox Reach(const PixelBox& frameBox) const;
  // Draws the window pixels of windowBox (clipped to the window) into pixels, rows of
  // pitchPx pixels each.
  void Draw(const uint8_t* frame, const uint32_t* palette, PixelBox windowBox, uint32_t* pixels, int pitchPx);

 private:
  // One picture column (or row): the frame pixels it reads and the second one's share in 256ths.
  struct Tap {
    int first, second;
    uint32_t weight;
  };
  struct Axis {
    std::vector<Tap> taps;                     // per picture pixel
    std::vector<int> firstOutPx, lastOutPx;    // per frame pixel: the picture pixels reading it
    void Build(int framePx, int picturePx);
    bool Reach(int fromFramePx, int toFramePx, int& first, int& last) const;
  };
  const uint32_t* Line(const uint8_t* frame, const uint32_t* palette, int frameRow, int fromPx, int toPx);

  int windowW_ = 0, windowH_ = 0;
  PixelBox pictureWindowPx_;
  Axis columns_, rows_;
  std::vector<uint32_t> lines_[2];  // frame rows scaled across, by the row's parity
  int lineRow_[2] = {-1, -1};
};

// A window's picture kept in a pixel buffer and redrawn only where the frame changed.
class WindowPicture {
 public:
  // Brings pixels (windowW x windowH, rows of pitchPx) up to date with frame and palette;
  // returns the window areas rewritten. A new size rewrites the whole window.
  const std::vector<PixelBox>& Update(const uint8_t* frame, const uint32_t* palette, int windowW, int windowH,
                                      uint32_t* pixels, int pitchPx);
  // The buffer lost its pixels: the next Update rewrites it whole.
  void ForceWhole() { whole_ = true; }

 private:
  bool whole_ = true;
  FrameChanges changes_;
  WindowScaler scaler_;
  std::vector<PixelBox> rewrittenWindowPx_;
};
