// The value rules shared by the RULES.INI and the spreadsheet reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rule_files/import_report.h"
#include "rules/fields.h"

std::string_view TrimBlanks(std::string_view text);
bool SameWord(std::string_view a, std::string_view b);  // any case

constexpr int ObjectCount = InfantryCount + VehicleCount + BuildingCount;
// The object's place among all ObjectCount, in table order from 0.
int ObjectNumber(const ObjectRef& object);
// The object whose section name this is (any case), or false.
bool FindObject(std::string_view section, ObjectRef& object);
// The object whose section name a misspelt section name is nearest, if one is near enough.
bool NearestObject(std::string_view section, ObjectRef& object);
// The category's word with its article: "an infantry", "a vehicle".
std::string ArticleWord(Category category);
// Edits (a letter added, left out, changed, or two swapped) from a to b, in any case.
int WordDistance(std::string_view a, std::string_view b);
// Whether a misspelt word is near enough to name to suggest it.
bool NearEnough(std::string_view word, std::string_view name);
// The field of category under key (any case), or nullptr.
const RecordField* FindField(std::string_view key, Category category);

// Parses one value of kind, written as the RULES.INI writer writes it; out[1] is the second
// prerequisite. On a refusal returns false and why says what is wrong.
bool ParseValue(FieldKind kind, std::string_view text, int16_t out[2], std::string& why);
// One building code or nothing (0), for a spreadsheet's Prerequisite1 and Prerequisite2.
bool ParseOneBuilding(std::string_view text, int16_t& out, std::string& why);
// Stores a parsed value in record.
void StoreValue(uint8_t* record, const RecordField& field, Category category, const int16_t value[2]);

// Text of the file as a message shows it: at most ShownChars characters, "..." ending a cut.
constexpr size_t ShownChars = 40;
std::string Shown(std::string_view text);

// "NAME line N: [SECTION] Key=value: why", the value cut as Shown cuts it
std::string ValueProblem(const std::string& name, int line, const ObjectRef& object, std::string_view key,
                         std::string_view value, const std::string& why);
std::string LinePrefix(const std::string& name, int line);
std::string Bracketed(const ObjectRef& object);

// "NAME: 71 objects not in the file kept their values"
std::string AbsentObjectsNote(const std::string& name, int absent);

// A problem when the bytes are no text this reader takes (too large, binary, UTF-16), else "".
std::string TextProblem(std::string_view text, const std::string& name);
// The text without a UTF-8 byte order mark and a final Ctrl-Z.
std::string_view TextBody(std::string_view text);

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
// A value in the words the writer writes it; "" where it writes no line.
std::string ValueWords(FieldKind kind, int16_t value);
// The value text that ParseValue reads back as exactly the record's value, whether or not the
// section around it is complete ("0" for no weapon or building); false when no text does (a
// value that only a damaged settings block holds).
bool ExactValueText(const RecordField& field, Category category, const uint8_t* record, std::string& text);
// One prerequisite as ParseOneBuilding reads it back: a building code, or "0" for none.
bool ExactBuildingText(int16_t value, std::string& text);
