/*
 * Opens the program's window at a size fitted to the first display, gives it the pointer sprite as
 * icon, and holds it to a minimum size. OpenProgramWindow does not set the minimum itself; its
 * caller applies SetMinimumSize and KeepMinimumSize to the window it gets back, which is null on
 * failure.
 */
#include "sdl/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "screen/pointer.h"
#include "sdl/sdl_colour.h"
#include "sdl/window_size.h"

namespace {

constexpr int IconScale = 2;  // 17x17 sprite pixels -> a 34x34 icon

// The usable area of the first display (the window opens centred on it); 0x0 if unknown.
void UsableDesktop(int& width, int& height) {
  SDL_Rect usable{};
  SDL_DisplayMode mode{};
  // If both queries fail, the zeros left here make FirstWindowSize fall back to its preferred
  // size.
  width = height = 0;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    width = usable.w;
    height = usable.h;
  } else if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  }
}

void SetPointerIcon(SDL_Window* window) {
  constexpr int Size = 17 * IconScale;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, Size, Size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_LockSurface(icon);
  for (int y = 0; y < Size; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
    for (int x = 0; x < Size; ++x) {
      uint8_t index = PointerSprite[y / IconScale][x / IconScale];
      SpriteColour c = PointerIdleColour(index);
      // Index 0 becomes 0 with its alpha too, so the icon is transparent there.
      row[x] = index == 0 ? 0 : WidenColour(c.red, c.green, c.blue);
    }
  }
  SDL_UnlockSurface(icon);
  SDL_SetWindowIcon(window, icon);
  // SDL keeps its own copy of the icon, so the surface can go.
  SDL_FreeSurface(icon);
}

}  // namespace

SDL_Window* OpenProgramWindow(const char* title) {
  int desktopWidth = 0, desktopHeight = 0;
  UsableDesktop(desktopWidth, desktopHeight);
  WindowSize size = FirstWindowSize(desktopWidth, desktopHeight);
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                        size.height, SDL_WINDOW_RESIZABLE);
  if (!window) return nullptr;
  SetPointerIcon(window);
  return window;
}

void SetMinimumSize(SDL_Window* window) { SDL_SetWindowMinimumSize(window, MinWindowWidth, MinWindowHeight); }

void KeepMinimumSize(SDL_Window* window) {
  // The flag's bit is also set in desktop fullscreen, so neither mode is resized.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  // Only a side that is too short grows: 200x500 becomes 320x500.
  if (width < MinWindowWidth || height < MinWindowHeight)
    SDL_SetWindowSize(window, std::max(width, MinWindowWidth), std::max(height, MinWindowHeight));
}
