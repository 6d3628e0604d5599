// The Save and the start-up load of the tables.
#pragma once

// Finishes every replacement that a killed run left in the program file's folder and the
// current one, then fills the working tables from the program file or the defaults.
// forSave: a Save may follow, so the program file must be replaceable (the report says
// why not); a read-only job runs on a read-only program file and folder.
void LoadTables(bool forSave = true);

// RULES.INI and the settings block, replaced together or not at all; a failure gives the
// runtime error report.
void Save();
