// The settings store: the three working tables kept inside the program file, behind the
// executable image and the title picture (program_layout.h). Each call names the program
// file it works on: the host resolves it once at start-up and keeps it, so that after a Save
// has replaced the file the new one is used.
#pragma once

#include <cstdint>
#include <string>

#include "rules/fields.h"

// Resolves the running executable's own path (argument 0 only as a fallback).
std::string ResolveProgramFile(const char* argv0);

// End of the executable image of the program file (see image_end.h).
uint32_t ImageEnd(const std::string& programFile);

// forSave: the program file must be replaceable (else the report at start).
void LoadSettings(const std::string& programFile, bool forSave = true);

// The tables stored in the program file now (the defaults when it holds none), read from
// the file without touching the working tables.
TablesImage StoredTables(const std::string& programFile);
void SaveSettings(const std::string& programFile);
// SaveSettings with or without flushing the new file and its directory to disk.
void SaveSettingsFile(const std::string& programFile, bool sync);

struct Replacement;
// The program-file half of a Save: the new copy written in full and synced beside the
// program file, not yet in its place (CommitReplacement puts it there).
void StageSettings(const std::string& programFile, Replacement& copy, bool sync);
