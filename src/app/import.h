// Bringing a user's RULES.INI or spreadsheet into the working tables: from the command
// line before the window opens, or dropped onto the window.
#pragma once

#include <string>
#include <vector>

// Reads path (a spreadsheet by its ".csv" name, else a RULES.INI) into the working tables.
// Accepted: the notes and a one-line summary on standard error. Refused: every problem on
// standard error and the tables unchanged. A file that cannot be read ends the program
// with the runtime error report. window: the window opens after it, and the summary also
// says what a Save does with the file's other sections.
bool ImportRulesFile(const std::string& path, bool window = false);

// --check: reads each file onto the tables stored in the program file, as --import would,
// and prints the same report; writes nothing and changes no table. Returns ExitRefused when
// a file would be refused, else ExitReadOtherwise when one has lines the game may read
// otherwise, else 0. A file that cannot be read ends with the runtime error report.
int CheckRulesFiles(const std::vector<std::string>& paths, const std::string& programFile);

// The start of a frame: imports every file dropped onto the window since the last frame.
// An accepted file is shown in a box with its summary, its first changes and notes; a file
// that cannot be read or is refused changes nothing and is shown in one box; the program
// goes on.
void ImportDroppedFiles();

// After a Save: names on standard error each file imported since the last Save whose other
// sections the new RULES.INI lacks, and how to keep them.
void ReportUnwrittenSections();
// At the start: no import is pending.
void ForgetUnwrittenSections();

constexpr const char* RefusedTitle = "Import refused; nothing was changed.";
constexpr const char* AcceptedTitle = "Imported; nothing is saved until Save.";
constexpr int BoxProblems = 10;  // problems a refusal box lists
