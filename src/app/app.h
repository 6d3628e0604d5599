// Start-up, title screen and the frame loop.
#pragma once

#include <string>
#include <vector>

// Runs the editor on the current platform backend and programFile, importing startImports
// in order right after loading the stored tables; returns the exit code (0 after Quit or
// Escape, 1 without a mouse, ExitRefused when an import was refused). Every run starts
// from a fresh state, as a program start does.
int VarnokMain(const std::string& programFile, const std::vector<std::string>& startImports = {});

struct ScreenState;
// The editor screens' state of the run under way, for a host or a test that watches it;
// nothing outside a run.
const ScreenState* RunScreens();

// The Quit test at the end of a frame.
bool QuitRequested();

// What the Save button does, for a host's own Save (the page's bar): both files written and
// the tables counted as saved; a failure is reported and the editor goes on. Nothing
// outside a run.
void PressSave();
// A host stored the working tables in the program file by its own means (the page's
// Reset): nothing is left to save.
void TablesStored();

// Asked, while the tables differ from what the files hold, before Escape, Quit or the
// window's close button ends the editor, and before Defaults replaces the tables.
constexpr const char* QuitQuestion = "Quit without saving? Your changes since the last Save will be lost.";
constexpr const char* DefaultsQuestion =
    "Restore the defaults? Your changes since the last Save will be lost.";
