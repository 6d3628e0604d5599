#include "rule_files/rules_import.h"

#include "rule_files/import_values.h"

bool IsCsvName(std::string_view path) { return path.size() >= 4 && SameWord(path.substr(path.size() - 4), ".csv"); }

ImportReport ReadRulesFileText(std::string_view text, const std::string& path, TablesImage& tables) {
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return IsCsvName(path) ? ReadRulesCsv(text, name, tables) : ReadRulesIni(text, name, tables);
}

namespace {

// The page's word, and the file's beside it where they differ: "Rifle (M1Carbine)".
std::string PageAndFile(const char* page, const char* file) {
  return SameWord(page, file) ? page : std::string(page) + " (" + file + ")";
}

// One building of a prerequisite as the change line shows it; "none" for no building.
std::string BuildingWords(int16_t value) {
  if (value == 0) return "none";
  if (BuildingIndex(value) != value) return std::to_string(value);
  return PageAndFile(BuildingTitles[value], BuildingCodes[value]);
}

// A value as the change line shows it: in the page's words, with the file's word beside them
// ("no weapon" for 0, "NONE" for the weapon of that name); a value that only a damaged
// settings block holds shows as its number.
std::string ChangeWords(const RecordField& field, const int16_t value[2]) {
  switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::PositiveNumber: return std::to_string(value[0]);
    case FieldKind::Switch:
    case FieldKind::Armour: {
      const char* word = KindWord(field.kind, value[0]);
      return word != nullptr ? word : std::to_string(value[0]);
    }
    case FieldKind::Owner:
      if (KindWord(field.kind, value[0]) == nullptr) return std::to_string(value[0]);
      return PageAndFile(OwnerLetters[value[0]], OwnerWords[value[0]]);
    case FieldKind::Weapon:
      if (value[0] == 0) return "no weapon";
      if (WeaponIndex(value[0]) != value[0]) return std::to_string(value[0]);
      return PageAndFile(WeaponTitles[value[0]], WeaponKeys[value[0]]);
    case FieldKind::Prerequisites:
      if (value[0] == 0 && value[1] == 0) return "no building";
      return value[1] == 0 ? BuildingWords(value[0]) : BuildingWords(value[0]) + ", " + BuildingWords(value[1]);
  }
  return std::to_string(value[0]);
}

}  // namespace

std::string ChangeLine(const ValueChange& change) {
  return Bracketed(change.object) + " " + change.field->key + ": " + ChangeWords(*change.field, change.before) +
         " -> " + ChangeWords(*change.field, change.after);
}

std::string ImportSummary(const ImportReport& report, const std::string& name) {
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  const std::string head = "Imported " + name + ": " + count(report.changed, "value changed", "values changed") +
                           ", " + count(static_cast<int>(report.notes.size()), "note", "notes") + "; ";
  if (report.spreadsheet) return head + count(report.ignoredKeys, "column", "columns") + " ignored.";
  return head + count(report.ignoredSections, "section", "sections") + " and " +
         count(report.ignoredKeys, "key", "keys") + " ignored.";
}

namespace {
constexpr const char* KeepOthersWords =
    "to keep them, write the units into your file with --write-into FILE, or only what differs from the "
    "built-in values with --export-changes FILE.";
}  // namespace

std::string OtherSectionsNote(const ImportReport& report, const std::string& name) {
  if (report.spreadsheet || report.ignoredSections == 0) return "";
  const int n = report.ignoredSections;
  return name + ": its other " + std::to_string(n) + (n == 1 ? " section is" : " sections are") +
         " not edited here; Save writes the game's standard text for them and keeps the RULES.INI it replaces as "
         "RULES.INI.bak-<date>-<time>; " + KeepOthersWords;
}

std::string UnwrittenSectionsNote(const ImportReport& report, const std::string& name) {
  if (report.spreadsheet || report.ignoredSections == 0) return "";
  const int n = report.ignoredSections;
  return name + ": its other " + std::to_string(n) + (n == 1 ? " section was" : " sections were") +
         " not written into RULES.INI; " + KeepOthersWords;
}
