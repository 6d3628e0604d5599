#include "sdl/sdl_dialog.h"

#include <SDL2/SDL.h>

void SdlShowErrorBox(const char* title, const char* text) {
  // The box needs no initialised video; without a window system it fails and returns.
  (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
