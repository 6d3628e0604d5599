#include "hosts/sdl/sdl_dialog.h"

#include <SDL2/SDL.h>

#include <iterator>

namespace {

// The key or click that closed a box belongs to it, not to the editor's window (on some
// systems the box closes on the press and the release reaches the window). Only presses
// are dropped: a release tells the input model that a key or button held when the box
// opened (the click on Save) is up now.
void DropPressesForTheBox() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_KEYDOWN);
  SDL_FlushEvents(SDL_TEXTEDITING, SDL_TEXTINPUT);
  SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
}

constexpr int YesButton = 1, NoButton = 0;

}  // namespace

void SdlShowErrorBox(const char* title, const char* text) {
  // The box needs no initialised video; without a window system it fails and returns.
  (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
  DropPressesForTheBox();
}

Answer SdlAskYesNo(SDL_Window* parent, const char* title, const char* text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {0, YesButton, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, NoButton, "No"},
  };
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                               parent,
                               title,
                               text,
                               static_cast<int>(std::size(buttons)),
                               buttons,
                               nullptr};
  int pressed = -1;
  // Fails without a window system or its fonts: nothing was asked.
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return Answer::NoBox;
  DropPressesForTheBox();
  // A box closed by the window system's own close button answers No too.
  return pressed == YesButton ? Answer::Yes : Answer::No;
}
