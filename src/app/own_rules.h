// A user's own RULES.INI kept as it is but for the units (--write-into), and the small file
// of only what differs from the built-in values (--export-changes), without a window.
#pragma once

#include <string>

// Each names the program file whose stored tables tell the editor's own text from a
// user's.

// Writes the working tables into the existing RULES.INI at path, changing only the lines
// that must change; path is replaced as a Save replaces RULES.INI, and a copy of the old
// file is kept as a Save keeps it. An unchanged text leaves the file alone. Returns the
// exit code: 0, or ExitRefused when the file is no rules text the import takes or the
// tables hold a value no text gives back (nothing is written).
int WriteIntoRulesFile(const std::string& path, const std::string& programFile);

// Writes only what differs from the built-in values to path: a spreadsheet for a ".csv"
// name, RULES.INI text for any other. Returns the exit code as WriteIntoRulesFile.
int ExportChangesFile(const std::string& path, const std::string& programFile);

// Why --write-into may not write path: it does not exist, or OutputRefusal's reasons;
// empty when it may.
std::string WriteIntoRefusal(const std::string& path, const std::string& programFile);

// Writes the working tables to path (--export): a spreadsheet for a ".csv" name, RULES.INI
// text for any other, whose foreign rules text is kept as a copy in the same commit. The
// same bytes there already leave it alone.
void ExportFile(const std::string& path, const std::string& programFile);
