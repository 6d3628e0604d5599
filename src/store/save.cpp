// The Save and the start-up load of the tables, over the store's files.
#include "store/save.h"

#include <cstdio>
#include <string>

#include "base/files.h"
#include "rule_files/rules_writer.h"
#include "rules/tables.h"
#include "store/rules_backup.h"
#include "store/settings.h"

// Every new file is whole and synced before any takes its place, and they take their places
// as one unit. The program file goes first: the commit's journal lies beside it. A RULES.INI
// other than the one the tables stored in the program file write is kept beside the new
// one, in the same unit.
void Save(const std::string& programFile) {
  // Another program or copy of the editor that writes these files between this Save's read
  // and its commit makes it start again on their new content; a few times, then the report.
  constexpr int Attempts = 5;
  for (int attempt = 1;; ++attempt) {
    const TablesImage stored = StoredTables(programFile);
    const OldFile old = ReadOldFile(RulesFileName);
    if (old.changed) {
      if (attempt == Attempts) ChangedWhileRead(RulesFileName, "WriteRules");
      continue;
    }
    Replacement kept;
    const bool keep = StageForeignRulesCopy(kept, RulesFileName, old, stored, true);
    TextFile rules;
    StageRules(rules, RulesFileName, true);
    rules.file.seen = old.seen;  // the file the copy was decided on
    Replacement settings;
    StageSettings(programFile, settings, true);
    // The copy goes last: a new name has no old content to put back, so a commit undone after
    // it was in place would leave it behind.
    Replacement* staged[3] = {&settings, &rules.file, &kept};
    DeliverStaged(staged, keep ? 3 : 2);
    std::string changed;
    if (!TryCommitReplacements(staged, keep ? 3 : 2, changed)) {
      if (attempt == Attempts) ChangedWhileRead(changed, settings.place);
      DiscardReplacements();
      continue;
    }
    if (keep) {
      std::fprintf(stderr, "%s was not written by this editor: kept as %s\n", RulesFileName, kept.target.c_str());
      std::fflush(stderr);
    }
    return;
  }
}

namespace {
StagedOutlet Outlet = nullptr;
}  // namespace

void SetStagedOutlet(StagedOutlet outlet) { Outlet = outlet; }
void DeliverStaged(Replacement* const* staged, size_t count) {
  if (Outlet) Outlet(staged, count);
}

void LoadTables(const std::string& programFile, bool forSave) {
  // A Save killed between its renames is finished before the tables are read.
  const std::string targets[] = {programFile, RulesFileName};
  const std::string copies = KeptCopyStem(RulesFileName);
  FinishInterruptedCommits(targets, 2, &copies, 1);
  LoadSettings(programFile, forSave);
}
