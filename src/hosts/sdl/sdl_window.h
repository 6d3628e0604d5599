// The program's window: its first size, its minimum size and its icon.
#pragma once

#include <SDL2/SDL_video.h>

// A resizable window sized for the usable desktop, with the pointer sprite as its icon;
// nullptr (SDL's error set) when it cannot be made.
SDL_Window* OpenProgramWindow(const char* title);

// Gives the window its minimum size: once its renderer is made, which may have made
// the host window anew.
void SetMinimumSize(SDL_Window* window);

// Takes a window made smaller than the minimum back to it, where no window manager
// keeps to the size hint.
void KeepMinimumSize(SDL_Window* window);
