#include "hosts/sdl/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "screen/program_icon.h"
#include "screen/window_size.h"

namespace {

// The usable area of the first display (the window opens centred on it); 0x0 if unknown.
void UsableDesktop(int& width, int& height) {
  SDL_Rect usable{};
  SDL_DisplayMode mode{};
  width = height = 0;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    width = usable.w;
    height = usable.h;
  } else if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
}

// On Windows the window class already has the program file's icon resource, made from
// the same picture in every size the shell asks for.
void SetProgramIcon([[maybe_unused]] SDL_Window* window) {
#ifndef _WIN32
  constexpr int Size = 34;  // twice the sprite
  std::vector<uint32_t> pixels = ProgramIconPixels(Size);
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), Size, Size, 32, Size * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
#endif
}

}  // namespace

SDL_Window* OpenProgramWindow(const char* title) {
  int desktopWidth = 0, desktopHeight = 0;
  UsableDesktop(desktopWidth, desktopHeight);
  WindowSize size = FirstWindowSize(desktopWidth, desktopHeight);
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                        size.height, SDL_WINDOW_RESIZABLE);
  if (!window) return nullptr;
  SetProgramIcon(window);
  return window;
}

void SetMinimumSize(SDL_Window* window) { SDL_SetWindowMinimumSize(window, MinWindowWidth, MinWindowHeight); }

void KeepMinimumSize(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (width < MinWindowWidth || height < MinWindowHeight)
    SDL_SetWindowSize(window, std::max(width, MinWindowWidth), std::max(height, MinWindowHeight));
}
