// A whole-program run on the scripted platform, as main() runs it on SDL.
#pragma once

#include <string>
#include <vector>

class ScriptedPlatform;

// Runs VarnokMain (with its start imports) on backend, installed as the platform while it
// runs; returns the exit code, also when the program ended through ProgramExit.
// ScriptExhausted propagates.
int RunScripted(ScriptedPlatform& backend, const std::vector<std::string>& startImports = {});
