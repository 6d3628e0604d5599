#pragma once

// Before SDL opens its X connections: an X error that only says a window is already gone
// when an event was sent to it no longer ends the program; every other error still does.
// Does nothing where there is no Xlib.
void KeepLateSendEventErrorsHarmless();
