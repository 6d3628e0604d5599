// The tables as a spreadsheet (CSV) and back.
#pragma once

#include <string>
#include <string_view>

#include "rule_files/import_report.h"
#include "rule_files/write_into_plan.h"

// name: how the messages call the file ("tables.csv line 2: [1TNK] Cost=40000: ...").
// The tables change only when no value was refused.
ImportReport ReadRulesCsv(std::string_view text, const std::string& name, TablesImage& tables);

// The spreadsheet: a header row, one row per object in table order; RFC 4180 with CR LF.
std::string CsvText(const TablesImage& tables);
// The working tables as a spreadsheet under name, replaced as one unit.
void ExportCsvFile(const char* name);

// Only what differs from the built-in values as a spreadsheet: the header of the full one, a
// row per changed object, and in it only the cells it needs; the other cells are left empty.
MergedRules ChangesCsvText(const TablesImage& tables);
