// Start-up, title screen and the frame loop.
#pragma once

#include <string>
#include <vector>

// Runs the editor on the current platform backend and program file, importing
// startImports in order right after loading the stored tables; returns the exit code
// (0 after Quit or Escape, 1 without a mouse, ExitRefused when an import was refused).
int VarnokMain(const std::vector<std::string>& startImports = {});

// The Quit test at the end of a frame.
bool QuitRequested();
