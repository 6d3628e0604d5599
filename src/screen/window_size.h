// The size of the program's window on a given desktop: whole multiples of 320x240.
#pragma once

constexpr int WindowUnitWidth = 320;  // the 4:3 picture of the 320x200 frame, 1:1 across
constexpr int WindowUnitHeight = 240;
constexpr int MinWindowWidth = WindowUnitWidth;
constexpr int MinWindowHeight = WindowUnitHeight;

struct WindowSize {
  int width, height;
  bool operator==(const WindowSize&) const = default;
};

// The first window on a usable desktop area of width x height: the largest whole multiple
// of 320x240 within three quarters of it, at least 640x480 where the desktop holds that,
// never below 320x240. An unknown desktop (0 or less) gets 640x480.
WindowSize FirstWindowSize(int desktopWidth, int desktopHeight);
