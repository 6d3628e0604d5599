// Reading the tables from a user's RULES.INI or spreadsheet (CSV): the choice of reader by
// the file's name, and the report in words. A reader works on a copy of the tables and hands
// it back only when no value was refused: one refused value leaves the tables exactly as
// they were.
#pragma once

#include <string>
#include <string_view>

#include "rule_files/csv.h"
#include "rule_files/import_changes.h"
#include "rule_files/import_report.h"
#include "rule_files/ini_reader.h"

// By the name: "*.csv" (any case) is a spreadsheet, anything else a RULES.INI.
bool IsCsvName(std::string_view path);
ImportReport ReadRulesFileText(std::string_view text, const std::string& path, TablesImage& tables);

// "Imported NAME: 3 values changed, 2 notes; 45 sections and 3 keys ignored."
// (a spreadsheet: "...; 1 column ignored.")
std::string ImportSummary(const ImportReport& report, const std::string& name);

// For a drop onto the window: what a Save does with the sections a RULES.INI has besides
// the objects' ("" when it has none, or for a spreadsheet).
std::string OtherSectionsNote(const ImportReport& report, const std::string& name);
// After a Save of such an import: its other sections are not in the new RULES.INI, and how to
// keep them. Empty as OtherSectionsNote is.
std::string UnwrittenSectionsNote(const ImportReport& report, const std::string& name);
