#include "app/own_rules.h"

#include <cstdio>

#include "app/exit_codes.h"
#include "base/files.h"
#include "rule_files/import_values.h"
#include "rule_files/rules_changes.h"
#include "rule_files/rules_import.h"
#include "rule_files/text_file.h"
#include "store/output_targets.h"
#include "store/rules_backup.h"
#include "store/settings.h"

namespace {

// The report of a failure names the rules file's step, as a Save's does.
constexpr const char* OwnRulesPlace = "WriteRules";

// At most one byte past the import's limit: enough for the reader to refuse a larger file.
std::string ReadWhole(const std::string& path) {
  InputFile in;
  OpenInput(in, path, OwnRulesPlace);
  std::string text(in.size > MaxImportBytes ? MaxImportBytes + 1 : static_cast<size_t>(in.size), '\0');
  ReadInputExactly(in, text.data(), text.size(), 0);
  CloseInput(in);
  return text;
}

int Refused(const std::vector<std::string>& problems, const std::string& path) {
  for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
  std::fprintf(stderr, "Nothing was written to %s.\n", path.c_str());
  std::fflush(stderr);
  return ExitRefused;
}

void StageText(TextFile& file, const std::string& path, const std::string& text) {
  TextCreate(file, path.c_str(), true, OwnRulesPlace);
  TextWrite(file, text.c_str());
  TextClose(file);
}

std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

std::string WriteIntoRefusal(const std::string& path) {
  if (KindOfPath(path, OwnRulesPlace) == PathKind::Missing)
    return "cannot write into " + path + ": there is no such file (--export writes a new one)";
  return OutputRefusal(path);
}

int WriteIntoRulesFile(const std::string& path) {
  // A run killed between the renames of an earlier --write-into is finished first.
  const std::string stem = KeptCopyStem(path);
  FinishInterruptedCommits(&path, 1, &stem, 1);
  const std::string base = ReadWhole(path);
  const MergedRules merged = WriteTablesInto(base, ShownName(path), WorkingTables());
  if (!merged.Accepted()) return Refused(merged.problems, path);
  if (merged.text == base) {
    std::fprintf(stderr, "%s already reads back as the tables: left as it was\n", path.c_str());
    std::fflush(stderr);
    return 0;
  }
  // As a Save: the copy is staged from the old file first and is the commit's last rename.
  Replacement kept;
  const bool keep = StageForeignRulesCopy(kept, path, StoredTables(), true);
  TextFile file;
  StageText(file, path, merged.text);
  Replacement* staged[2] = {&file.file, &kept};
  CommitReplacements(staged, keep ? 2 : 1);
  std::fprintf(stderr, "Wrote the tables into %s: %s, %s, %s\n", path.c_str(),
               Count(merged.rewritten, "value rewritten", "values rewritten").c_str(),
               Count(merged.added, "key added", "keys added").c_str(),
               Count(merged.sectionsAdded, "section added", "sections added").c_str());
  if (keep) std::fprintf(stderr, "%s was not written by this editor: kept as %s\n", path.c_str(), kept.target.c_str());
  std::fflush(stderr);
  return 0;
}

int ExportChangesFile(const std::string& path) {
  const bool csv = IsCsvName(path);
  const MergedRules changes = csv ? ChangesCsvText(WorkingTables()) : ChangesText(WorkingTables());
  if (!changes.Accepted()) return Refused(changes.problems, path);
  if (!csv) KeepForeignRulesFile(path);
  TextFile file;
  StageText(file, path, changes.text);
  CommitReplacement(file.file);
  if (changes.sectionsAdded == 0)
    std::fprintf(stderr, "No value differs from the built-in values: %s holds no object %s\n", path.c_str(),
                 csv ? "rows" : "sections");
  else
    std::fprintf(stderr, "Exported the changes to %s: %s, %s\n", path.c_str(),
                 Count(changes.sectionsAdded, "object", "objects").c_str(),
                 Count(changes.keysInNewSections, "value", "values").c_str());
  std::fflush(stderr);
  return 0;
}
