// What reading a RULES.INI or spreadsheet found: the problems that refuse it, the notes, and
// the values it changed. The readers, the dispatch and the summary all build on this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
  FieldValue before;
  FieldValue after;
  int line = 0;  // where the file gives the new value; 0: not known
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
  int readOtherwise = 0;              // lines the game may read otherwise (the first are notes)
  bool spreadsheet = false;
  bool Accepted() const { return problems.empty(); }
  void Refuse(std::string problem);
};
