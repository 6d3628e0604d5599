// Start-up, title screen and the frame loop.
#pragma once

// Runs the editor on the current platform backend and program file; returns the
// exit code (0 after Quit or Escape, 1 without a mouse).
int VarnokMain();

// The Save button's action: RULES.INI and the settings block, each replaced as a whole.
void Save();

// The Quit test at the end of a frame.
bool QuitRequested();
