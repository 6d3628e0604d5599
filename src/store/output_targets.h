#pragma once
// The files an option of the command line writes besides the Save's.
#include <string>

// Why an option may not write the file path: it is the program file itself, or something
// other than a regular file (a directory, a link, a device); empty when it may. Every
// option that writes a file asks this before anything is done (ExitUsage).
std::string OutputRefusal(const std::string& path);
// Before an option replaces path with rules text: a RULES.INI there that the stored tables
// do not write is kept as a copy (as a Save keeps it), and standard error says so.
void KeepForeignRulesFile(const std::string& path);
