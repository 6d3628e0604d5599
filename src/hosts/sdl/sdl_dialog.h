// The window system's message boxes: the runtime error report and the editor's questions.
#pragma once

#include "platform/platform.h"

struct SDL_Window;  // SDL.h stays out of the program's entry, whose main it would rename

// Shows text in a modal box with one button; does nothing where no window system answers.
void SdlShowErrorBox(const char* title, const char* text);
// Asks in a modal box over parent (none: on its own) with Yes and No, No the default.
Answer SdlAskYesNo(SDL_Window* parent, const char* title, const char* text);
