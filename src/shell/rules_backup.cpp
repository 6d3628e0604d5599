#include "shell/rules_backup.h"

#include <ctime>
#include <filesystem>

#include "base/files.h"
#include "output/rules_import.h"
#include "output/rules_writer.h"
#include "rules/fields.h"

namespace {

// The rules file's step of the Save: its report names it so.
constexpr const char* BackupPlace = "WriteRules";
constexpr uint8_t NoOwner = 0xFF;

// Tables in which every field that may have no line has none: a key the file leaves out
// stays out when the tables are written again.
TablesImage TablesWithoutLines() {
  TablesImage tables{};
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields)
        if (HasField(field, category) && field.kind == FieldKind::Owner)
          WriteField(RecordIn(tables, category, i), RefOf(field, category), NoOwner);
  return tables;
}

std::filesystem::path PathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }

std::string BackupName(const std::string& name) {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string backup = name + ".bak-" + stamp;
  std::error_code error;
  for (int n = 2; std::filesystem::exists(PathOf(backup), error); ++n)
    backup = name + ".bak-" + stamp + "-" + std::to_string(n);
  return backup;
}

}  // namespace

bool WrittenByThisEditor(const std::string& text) {
  TablesImage tables = TablesWithoutLines();
  return ReadRulesIni(text, RulesFileName, tables).Accepted() && RulesText(tables) == text;
}

bool StageForeignRulesCopy(Replacement& copy, const std::string& name, bool sync) {
  // A link in the file's place is replaced, never followed: what it points to stays.
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(PathOf(name), error))) return false;
  // A file there that cannot be read stops the Save: it might be the user's only copy.
  InputFile in;
  OpenInput(in, name, BackupPlace);
  std::string text;
  if (in.size <= MaxImportBytes) {
    text.resize(static_cast<size_t>(in.size));
    ReadInputExactly(in, text.data(), text.size(), 0);
    if (WrittenByThisEditor(text)) {
      CloseInput(in);
      return false;
    }
  }
  BeginReplacement(copy, BackupName(name), TargetKind::Document, sync, BackupPlace);
  char buffer[65536];
  for (uint64_t offset = 0; offset < in.size;) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, in.size - offset));
    ReadInputExactly(in, buffer, chunk, offset);
    WriteReplacement(copy, buffer, chunk);
    offset += chunk;
  }
  CloseInput(in);
  FinishReplacement(copy);
  return true;
}
