// RULES.INI: template head, one section per infantry, vehicle and building type from the
// working tables, template tail.
#include "rule_files/rules_writer.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "rule_files/template.h"
#include "rules/fields.h"
#include "rules/tables.h"

namespace {

constexpr const char* WriterPlace = "WriteRules";

// One line being assembled: key, "=", value; at most 255 characters.
struct Line {
  char text[256];
  size_t len;
};

void Append(Line& line, std::string_view text) {
  size_t room = sizeof line.text - 1 - line.len;
  size_t n = text.size();
  if (n > room) n = room;
  std::memcpy(line.text + line.len, text.data(), n);
  line.len += n;
  line.text[line.len] = '\0';
}

void Start(Line& line, std::string_view text) {
  line.len = 0;
  Append(line, text);
}

void AppendInt(Line& line, int16_t value) {
  char digits[8];
  auto result = std::to_chars(digits, digits + sizeof digits - 1, static_cast<int>(value));
  *result.ptr = '\0';
  Append(line, digits);
}

void IntLine(TextFile& file, const char* key, int16_t value) {
  Line line;
  Start(line, key);
  Append(line, "=");
  AppendInt(line, value);
  TextWriteLine(file, line.text);
}

void TextLine(TextFile& file, const char* key, const char* value) {
  Line line;
  Start(line, key);
  Append(line, "=");
  Append(line, value);
  TextWriteLine(file, line.text);
}

// Written in pieces: the first code, then "," and the second code, or the line end alone.
// With no first prerequisite the second stands alone.
void PrerequisiteLine(TextFile& file, int16_t first, int16_t second) {
  int a = BuildingIndex(first);
  int b = BuildingIndex(second);
  if (a == 0) {
    a = b;
    b = 0;
  }
  if (a == 0) return;
  Line line;
  Start(line, "Prerequisite=");
  Append(line, BuildingCodes[a]);
  TextWrite(file, line.text);
  if (b != 0) {
    Start(line, ",");
    Append(line, BuildingCodes[b]);
    TextWriteLine(file, line.text);
  } else {
    TextWriteLine(file, "");
  }
}

// One field's line, if its value has one.
void FieldLine(TextFile& file, const RecordField& field, const uint8_t* record, FieldRef ref) {
  const int16_t value = ReadField(record, ref);
  const int16_t second = field.kind == FieldKind::Prerequisites ? ReadField(record, SecondRef(ref)) : 0;
  if (NoLineFor(field.kind, value, second)) return;
  switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::PositiveNumber:
      IntLine(file, field.key, value);
      break;
    case FieldKind::Switch:
    case FieldKind::Armour:
    case FieldKind::Owner:
      TextLine(file, field.key, KindWord(field.kind, value));
      break;
    case FieldKind::Weapon:
      TextLine(file, field.key, WeaponKeys[WeaponIndex(value)]);
      break;
    case FieldKind::Prerequisites:
      PrerequisiteLine(file, value, second);
      break;
  }
}

void ObjectSection(TextFile& file, const TablesImage& tables, Category category, int i) {
  Line header;
  Start(header, "[");
  Append(header, SectionName(category, i));
  Append(header, "]");
  TextWriteLine(file, header.text);
  const uint8_t* record = RecordIn(tables, category, i);
  for (const RecordField& field : RecordFields)
    if (HasField(field, category)) FieldLine(file, field, record, RefOf(field, category));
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
