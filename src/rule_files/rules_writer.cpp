// RULES.INI: template head, one section per infantry, vehicle and building type from the
// working tables, template tail.
#include "rule_files/rules_writer.h"

#include <string>

#include "rule_files/template.h"
#include "rules/fields.h"
#include "rules/tables.h"

namespace {

constexpr const char* WriterPlace = "WriteRules";

// One field's line, "Key=value", if its value has one.
void FieldLine(TextFile& file, const RecordField& field, const uint8_t* record, Category category, std::string& line) {
  std::string value;
  if (!CodecOf(field.kind).iniText(ReadValue(record, field, category), value)) return;
  line.assign(field.key).append("=").append(value);
  TextWriteLine(file, line.c_str());
}

void ObjectSection(TextFile& file, const TablesImage& tables, Category category, int i) {
  std::string line = "[";
  line.append(SectionName(category, i)).append("]");
  TextWriteLine(file, line.c_str());
  const uint8_t* record = RecordIn(tables, category, i);
  for (const RecordField& field : RecordFields)
    if (HasField(field, category)) FieldLine(file, field, record, category, line);
}

}  // namespace

void WriteTemplateHead(TextFile& file) {
  for (const char* line : TemplateHead) TextWriteLine(file, line);
}

void WriteTemplateTail(TextFile& file) {
  for (const char* line : TemplateTail) TextWriteLine(file, line);
}

void WriteRulesText(TextFile& file, const TablesImage& tables) {
  WriteTemplateHead(file);
  TextWriteLine(file, "");
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      ObjectSection(file, tables, category, i);
      TextWriteLine(file, "");
    }
  WriteTemplateTail(file);
}

std::string RulesText(const TablesImage& tables) {
  std::string text;
  TextFile file;
  file.memory = &text;
  WriteRulesText(file, tables);
  TextFlush(file);
  return text;
}

void StageRules(TextFile& file, const char* name, bool sync) {
  // The old file keeps its marks until the new one replaces it: the replacement is a
  // rename, which a read-only mark does not stop (on Windows the commit clears the mark
  // at that moment, and puts it back if the replacement fails).
  TextCreate(file, name, sync, WriterPlace);
  WriteRulesText(file, WorkingTables());
  SetReplacementAttributes(file.file, AttrReadOnly | AttrHidden | AttrSystem);
  TextClose(file);
}

void ExportRulesFile(const char* name) {
  TextFile file;
  TextCreate(file, name, true, WriterPlace);
  WriteRulesText(file, WorkingTables());
  TextClose(file);
  CommitReplacement(file.file);
}

void WriteRulesFile(const char* name, bool sync) {
  TextFile file;
  StageRules(file, name, sync);
  CommitReplacement(file.file);
}

void WriteRules() { WriteRulesFile(RulesFileName, true); }
