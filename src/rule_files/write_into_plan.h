// The plan of --write-into and --export-changes: the tables written into a user's own
// RULES.INI text, touching only the lines that must change, and the small text of only what
// differs from the built-in values. Both are read back by the RULES.INI reader before they
// are handed out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/fields.h"

struct MergedRules {
  std::string text;
  std::vector<std::string> problems;  // any: nothing to write
  int rewritten = 0;                  // key lines whose value was replaced in place
  int added = 0;                      // key lines added to sections the text has
  int sectionsAdded = 0;              // sections (spreadsheet: rows) added at the end
  int keysInNewSections = 0;          // their keys (spreadsheet: filled cells)
  bool Accepted() const { return problems.empty(); }
};

// The text of base with tables written into it, so that the reader, onto the built-in
// values, reads back exactly tables. Every other line stays byte for byte. A changed value
// is replaced in its own line; a missing key goes after the last key line of its section;
// a missing section goes at the end, in table order, with only the keys it needs. No line
// is ever taken out: a value that becomes 0 where the writer writes no line is written as 0
// in its own line, comment and blanks kept. base must be a text the reader accepts; name is
// how problems call it.
MergedRules WriteTablesInto(std::string_view base, const std::string& name, const TablesImage& tables);

// Only what differs from the built-in values: the sections of changed objects in table
// order, each with the keys it needs (an empty text when nothing differs).
MergedRules ChangesText(const TablesImage& tables);

// The fields a section must give for tables' object when the reader takes every key it
// leaves out as kept from the built-in values, or, in a complete section, as 0 where the
// writer writes no line for 0. The spreadsheet of changes fills the same cells.
FieldSet FieldsToGive(const TablesImage& tables, Category category, int i);
// The object's field holds the same bytes in both tables.
bool SameValue(const TablesImage& a, const TablesImage& b, const RecordField& field, Category category, int i);
