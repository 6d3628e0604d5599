#include "sdl/sdl_dialog.h"

#include <SDL2/SDL.h>

void SdlShowErrorBox(const char* title, const char* text) {
  // The box needs no initialised video; without a window system it fails and returns.
  (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
  // The key or click that closed the box belongs to it, not to the editor's window (on
  // some systems the box closes on the press and the release reaches the window).
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
    SDL_FlushEvent(SDL_MOUSEBUTTONUP);
  }
}
