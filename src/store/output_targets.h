#pragma once
// The files an option of the command line writes besides the Save's.
#include <string>

// Why an option may not write the file path: it is the program file itself (programFile),
// or something other than a regular file (a directory, a link, a device); empty when it
// may. Every option that writes a file asks this before anything is done (ExitUsage).
std::string OutputRefusal(const std::string& path, const std::string& programFile);
