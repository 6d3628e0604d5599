// The exit codes of the program beyond 0, 1 (no mouse) and the runtime error's number.
#pragma once

// --check: accepted, but with lines the game may read otherwise than the import.
constexpr int ExitReadOtherwise = 1;
constexpr int ExitUsage = 64;    // an unknown option, a missing file name or a refused output
constexpr int ExitRefused = 65;  // an import was refused
