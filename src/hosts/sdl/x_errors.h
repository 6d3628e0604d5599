#pragma once

#include <string>

// Before SDL opens its X connections: an X error that only says a window is already gone
// when an event was sent to it no longer ends the program; every other error still does.
// Does nothing where there is no Xlib.
void KeepLateSendEventErrorsHarmless();

// Where no window system could be started: a line for each X library SDL loads at run
// time that cannot be loaded, naming the Debian package that holds it; empty if none.
std::string MissingXLibraries();
