// A whole-program run on the scripted platform, as main() runs it on SDL.
#pragma once

class ScriptedPlatform;

// Runs VarnokMain on backend, installed as the platform while it runs; returns the exit
// code, also when the program ended through ProgramExit. ScriptExhausted propagates.
int RunScripted(ScriptedPlatform& backend);
