/*
 * Compares two sets of tables field by field and completes an import, giving an accepted report
 * its changes and their lines before the read copy takes over.
 */
#include "rule_files/import_changes.h"

#include "rules/field_kinds.h"

std::vector<ValueChange> Changes(const TablesImage& before, const TablesImage& after) {
  std::vector<ValueChange> changes;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields) {
        if (!HasField(field, category)) continue;
        // Objects count from 1 within their category, as RecordIn expects them here.
        const ValueChange change{{category, i}, &field, ReadValue(RecordIn(before, category, i), field, category),
                                 ReadValue(RecordIn(after, category, i), field, category)};
        if (change.before != change.after) changes.push_back(change);
      }
  return changes;
}

ImportReport FinishImport(ImportReport report, const TablesImage& read, TablesImage& tables,
                          const ValueLines& lines) {
  // A refused import leaves tables as they were and lists no changes.
  if (!report.Accepted()) return report;
  report.changes = Changes(tables, read);
  for (ValueChange& change : report.changes) change.line = lines.Of(change.object, *change.field);
  report.changed = static_cast<int>(report.changes.size());
  // Must follow Changes above: once overwritten, tables would equal read and no difference would
  // be found.
  tables = read;
  return report;
}

std::string ChangeLine(const ValueChange& change) {
  const KindCodec& codec = CodecOf(change.field->kind);
  return Bracketed(change.object) + " " + change.field->key + ": " + codec.changeText(change.before) + " -> " +
         codec.changeText(change.after);
}
