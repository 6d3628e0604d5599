// Reading the tables from a user's RULES.INI or spreadsheet (CSV), and the spreadsheet
// writer. A reader works on a copy of the tables and hands it back only when no value was
// refused: one refused value leaves the tables exactly as they were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/fields.h"

constexpr size_t MaxImportBytes = 1024 * 1024;

struct ObjectRef {
  Category category;
  int index;
};

// One field whose value the import changed; [1] is the second prerequisite.
struct ValueChange {
  ObjectRef object;
  const RecordField* field;
  int16_t before[2];
  int16_t after[2];
};

constexpr size_t ListedProblems = 10;  // problems kept in words; the rest are counted

struct ImportReport {
  std::vector<std::string> problems;  // any: refused, nothing changed; the first ListedProblems
  int moreProblems = 0;               // problems beyond those
  std::vector<std::string> notes;     // values kept where the file says nothing, keys ignored
  std::vector<ValueChange> changes;   // in table order
  int changed = 0;                    // fields whose value differs from before
  int ignoredSections = 0;            // sections (CSV: rows) that name no object
  int ignoredKeys = 0;                // keys (CSV: columns) no object has
  bool spreadsheet = false;
  bool Accepted() const { return problems.empty(); }
  void Refuse(std::string problem);
};

// name: how the messages call the file ("RULES.INI line 418: [1TNK] Cost=40000: ...").
ImportReport ReadRulesIni(std::string_view text, const std::string& name, TablesImage& tables);
ImportReport ReadRulesCsv(std::string_view text, const std::string& name, TablesImage& tables);
// By the name: "*.csv" (any case) is a spreadsheet, anything else a RULES.INI.
bool IsCsvName(std::string_view path);
ImportReport ReadRulesFileText(std::string_view text, const std::string& path, TablesImage& tables);

// "[DOG] Cost: 200 -> 1234"
std::string ChangeLine(const ValueChange& change);

// "Imported NAME: 3 values changed, 2 notes; 45 sections and 3 keys ignored."
// (a spreadsheet: "...; 1 column ignored.")
std::string ImportSummary(const ImportReport& report, const std::string& name);

// For a drop onto the window: what a Save does with the sections a RULES.INI has besides
// the objects' ("" when it has none, or for a spreadsheet).
std::string OtherSectionsNote(const ImportReport& report, const std::string& name);

// The spreadsheet: a header row, one row per object in table order; RFC 4180 with CR LF.
std::string CsvText(const TablesImage& tables);
// The working tables as a spreadsheet under name, replaced as one unit.
void ExportCsvFile(const char* name);
