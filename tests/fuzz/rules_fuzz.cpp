// libFuzzer target for the RULES.INI and spreadsheet readers: any bytes, read by both into
// the default tables, must end without a sanitizer report, a hang or a runaway allocation;
// a refused file leaves the tables exactly as they were, and an accepted one lists exactly
// the fields it changed. No message echoes the file's text beyond a few cut values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rule_files/rules_import.h"
#include "rules/fields.h"

namespace {

void Check(const ImportReport& report, const TablesImage& before, const TablesImage& after) {
  if (!report.Accepted() && after != before) std::abort();
  if (report.problems.size() > ListedProblems) std::abort();
  if (report.changed != static_cast<int>(report.changes.size())) std::abort();
  if ((report.changed == 0) != (after == before)) std::abort();
  // The longest problem names a cut value and three weapon names; the longest note, every
  // column a spreadsheet can lack.
  for (const std::string& problem : report.problems)
    if (problem.size() > 300) std::abort();
  for (const std::string& note : report.notes)
    if (note.size() > 600) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TablesImage before = DefaultTables();
  TablesImage ini = before;
  Check(ReadRulesIni(text, "RULES.INI", ini), before, ini);
  TablesImage csv = before;
  Check(ReadRulesCsv(text, "tables.csv", csv), before, csv);
  return 0;
}
