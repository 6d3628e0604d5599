// A whole-program run on the scripted platform, as main() runs it on SDL.
#pragma once

#include <string>
#include <vector>

class ScriptedPlatform;

// Runs VarnokMain on programFile (with its start imports) on backend, installed as the
// platform while it runs; returns the exit code, also when the program ended through
// ProgramExit. ScriptExhausted propagates. The run's frames stay readable after it.
int RunScripted(ScriptedPlatform& backend, const std::string& programFile,
                const std::vector<std::string>& startImports = {});
