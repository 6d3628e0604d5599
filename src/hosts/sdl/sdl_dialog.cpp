#include "hosts/sdl/sdl_dialog.h"

#include <SDL2/SDL.h>

void SdlShowErrorBox(const char* title, const char* text) {
  // The box needs no initialised video; without a window system it fails and returns.
  (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
  // The key or click that closed the box belongs to it, not to the editor's window (on
  // some systems the box closes on the press and the release reaches the window). Only
  // presses are dropped: a release tells the input model that a key or button held when
  // the box opened (the click on Save) is up now.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_KEYDOWN);
    SDL_FlushEvents(SDL_TEXTEDITING, SDL_TEXTINPUT);
    SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
  }
}
