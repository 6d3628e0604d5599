#include "app/own_rules.h"

#include <cstdio>

#include "app/exit_codes.h"
#include "base/files.h"
#include "rule_files/csv.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rule_files/text_file.h"
#include "rule_files/write_into_plan.h"
#include "rules/fields.h"
#include "store/output_targets.h"
#include "store/rules_backup.h"
#include "store/save.h"
#include "store/settings.h"

namespace {

// The report of a failure names the rules file's step, as a Save's does.
constexpr const char* OwnRulesPlace = "WriteRules";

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

// The old bytes of path came from this editor writing tables into a kept copy of path: the
// user's own text is in that copy already.
bool WrittenIntoKeptCopy(const std::string& path, const std::string& old) {
  TablesImage tables = DefaultTables();
  if (!ReadRulesFileText(old, path, tables).Accepted()) return false;
  for (const std::string& copy : KeptCopiesOf(path, OwnRulesPlace)) {
    const OldFile kept = ReadOldFile(copy, MaxImportBytes);
    if (kept.bytes.size() > MaxImportBytes) continue;
    const MergedRules merged = WriteTablesInto(kept.bytes, ShownName(path), tables);
    if (merged.Accepted() && merged.text == old) return true;
  }
  return false;
}

// Replaces path with text, keeping a foreign rules text there as a copy in the same commit
// (keepForeign); the same bytes already there are left alone. False when nothing was written.
bool ReplaceOutput(const std::string& path, const std::string& text, bool keepForeign, const std::string& programFile) {
  // A run killed while it replaced this file (in a folder the start does not look at) is
  // finished first.
  const std::string stem = KeptCopyStem(path);
  FinishInterruptedCommits(&path, 1, &stem, 1);
  const OldFile old = ReadUnchangedFile(path);
  if (old.regular && old.bytes == text) {
    std::fprintf(stderr, "%s holds these bytes already: left as it was\n", path.c_str());
    std::fflush(stderr);
    return false;
  }
  Replacement kept;
  const bool keep = keepForeign && StageForeignRulesCopy(kept, path, old, StoredTables(programFile), true);
  TextFile file;
  StageText(file, path, text);
  file.file.seen = old.seen;
  Replacement* staged[2] = {&file.file, &kept};
  CommitReplacements(staged, keep ? 2 : 1);
  if (keep) std::fprintf(stderr, "%s was not written by this editor: kept as %s\n", path.c_str(), kept.target.c_str());
  std::fflush(stderr);
  return true;
}


}  // namespace

std::string WriteIntoRefusal(const std::string& path, const std::string& programFile) {
  if (KindOfPath(path, OwnRulesPlace) == PathKind::Missing)
    return "cannot write into " + path + ": there is no such file (--export writes a new one)";
  return OutputRefusal(path, programFile);
}

int WriteIntoRulesFile(const std::string& path, const std::string& programFile) {
  // A run killed between the renames of an earlier --write-into is finished first.
  const std::string stem = KeptCopyStem(path);
  FinishInterruptedCommits(&path, 1, &stem, 1);
  const OldFile old = ReadUnchangedFile(path, MaxImportBytes);
  const std::string& base = old.bytes;
  const MergedRules merged = WriteTablesInto(base, ShownName(path), WorkingTables());
  if (!merged.Accepted()) return Refused(merged.problems, path);
  if (merged.text == base) {
    std::fprintf(stderr, "%s already reads back as the tables: left as it was\n", path.c_str());
    std::fflush(stderr);
    return 0;
  }
  // As a Save: the copy is staged from the old file first and is the commit's last rename.
  Replacement kept;
  const bool keep = !WrittenIntoKeptCopy(path, base) && StageForeignRulesCopy(kept, path, old, StoredTables(programFile), true);
  TextFile file;
  StageText(file, path, merged.text);
  file.file.seen = old.seen;  // the file that was read and merged
  Replacement* staged[2] = {&file.file, &kept};
  DeliverStaged(staged, keep ? 2 : 1);
  CommitReplacements(staged, keep ? 2 : 1);
  std::fprintf(stderr, "Wrote the tables into %s: %s, %s, %s\n", path.c_str(),
               Count(merged.rewritten, "value rewritten", "values rewritten").c_str(),
               Count(merged.added, "key added", "keys added").c_str(),
               Count(merged.sectionsAdded, "section added", "sections added").c_str());
  if (keep) std::fprintf(stderr, "%s was not written by this editor: kept as %s\n", path.c_str(), kept.target.c_str());
  std::fflush(stderr);
  return 0;
}

int ExportChangesFile(const std::string& path, const std::string& programFile) {
  const bool csv = IsCsvName(path);
  const MergedRules changes = csv ? ChangesCsvText(WorkingTables()) : ChangesText(WorkingTables());
  if (!changes.Accepted()) return Refused(changes.problems, path);
  if (!ReplaceOutput(path, changes.text, !csv, programFile)) return 0;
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

void ExportFile(const std::string& path, const std::string& programFile) {
  const bool csv = IsCsvName(path);
  if (ReplaceOutput(path, csv ? CsvText(WorkingTables()) : RulesText(WorkingTables()), !csv, programFile))
    std::fprintf(stderr, "Exported the tables to %s\n", path.c_str());
  std::fflush(stderr);
}
