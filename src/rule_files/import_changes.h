// What an import changed: the values that differ between the tables before and after it,
// the line of the file each came from, and the change line a user reads.
#pragma once

#include <string>
#include <vector>

#include "rule_files/import_report.h"
#include "rule_files/object_lookup.h"
#include "rules/fields.h"

// Where a file gives each object's values: its line, by object and field; 0: nowhere.
class ValueLines {
 public:
  int& Of(const ObjectRef& object, const RecordField& field) {
    return lines_[static_cast<size_t>(ObjectNumber(object)) * MaxRecordFields + FieldIndex(field)];
  }
  int Of(const ObjectRef& object, const RecordField& field) const {
    return lines_[static_cast<size_t>(ObjectNumber(object)) * MaxRecordFields + FieldIndex(field)];
  }

 private:
  std::vector<int> lines_ = std::vector<int>(static_cast<size_t>(ObjectCount) * MaxRecordFields, 0);
};

// The fields whose value differs between the two tables, in table order.
std::vector<ValueChange> Changes(const TablesImage& before, const TablesImage& after);
// A reader's last step: when nothing was refused, the changes, each with its line, go in the
// report and the read copy replaces tables.
ImportReport FinishImport(ImportReport report, const TablesImage& read, TablesImage& tables,
                          const ValueLines& lines = {});

// "[DOG] Cost: 200 -> 1234", "[DOG] Primary: Dog bite (DogJaw) -> no weapon": the page's
// words, the file's beside them where they differ.
std::string ChangeLine(const ValueChange& change);
