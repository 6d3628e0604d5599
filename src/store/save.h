// The Save and the start-up load of the tables.
#pragma once

// Finishes a Save that was killed between its renames, then fills the working tables from
// the program file or the defaults.
void LoadTables();

// RULES.INI and the settings block, replaced together or not at all; a failure gives the
// runtime error report.
void Save();
