// The Save and the start-up load of the tables.
#pragma once

#include <cstddef>
#include <string>

struct Replacement;

// Finishes every replacement that a killed run left in the program file's folder and the
// current one, then fills the working tables from the program file or the defaults.
// forSave: a Save may follow, so the program file must be replaceable (the report says
// why not); a read-only job runs on a read-only program file and folder.
void LoadTables(const std::string& programFile, bool forSave = true);

// RULES.INI and the settings block, replaced together or not at all; a failure gives the
// runtime error report.
void Save(const std::string& programFile);

// A host whose current folder stands for a folder elsewhere (the page's game folder) takes
// the staged files of that folder there before they take their places here; a failure
// there gives the report, and nothing is replaced. Without one, nothing is carried.
using StagedOutlet = void (*)(Replacement* const* staged, size_t count);
void SetStagedOutlet(StagedOutlet outlet);
// Called by every commit of RULES.INI and its kept copy, right before it.
void DeliverStaged(Replacement* const* staged, size_t count);
