// Start-up, title screen and the frame loop.
#pragma once

// Runs the editor on the current platform backend and program file; returns the
// exit code (0 after Quit or Escape, 1 without a mouse).
int VarnokMain();

// Finishes a Save that was killed between its renames, then fills the working tables from
// the program file or the defaults.
void LoadTables();

// RULES.INI and the settings block, replaced together or not at all; a failure gives the
// runtime error report.
void Save();

// The Quit test at the end of a frame.
bool QuitRequested();
