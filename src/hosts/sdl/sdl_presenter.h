// Shows the frame in a window's own surface, scaled on the CPU: no renderer and no GL.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "screen/window_picture.h"

class SdlPresenter {
 public:
  // Sends the window what changed since the last call: everything after ForceWhole(),
  // a new window size or a new surface.
  void Show(SDL_Window* window, const uint8_t* frame, const uint32_t* palette);
  void ForceWhole() { picture_.ForceWhole(); }

 private:
  WindowPicture picture_;
  SDL_Surface* surface_ = nullptr;
  std::vector<uint32_t> convertPx_;  // the picture, when the surface has another pixel format
  std::vector<SDL_Rect> rects_;
};
