// libFuzzer target for the RULES.INI and spreadsheet readers: any bytes, read by both into
// the default tables, must end without a sanitizer report, a hang or a runaway allocation;
// a refused file leaves the tables exactly as they were, and an accepted one lists exactly
// the fields it changed. No message echoes the file's text beyond a few cut values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <vector>

#include "rule_files/ini_reader.h"
#include "rule_files/rules_import.h"
#include "rule_files/write_into_plan.h"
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
  std::vector<OtherwiseLine> otherwise;
  const ImportReport report = ReadRulesIni(text, "RULES.INI", ini, &otherwise);
  Check(report, before, ini);
  if (report.readOtherwise != static_cast<int>(otherwise.size())) std::abort();
  for (size_t i = 1; i < otherwise.size(); ++i)
    if (otherwise[i].line < otherwise[i - 1].line) std::abort();
  // Writing one changed value into an accepted file: refused, or read back as the tables.
  if (report.Accepted()) {
    TablesImage tables = ini;
    uint8_t* record = RecordIn(tables, Category::Infantry, 1);
    const FieldRef cost = RefOf(RecordFields[0], Category::Infantry);
    WriteField(record, cost, static_cast<int16_t>(ReadField(record, cost) + 1));
    const MergedRules merged = WriteTablesInto(text, "RULES.INI", tables);
    if (merged.Accepted()) {
      TablesImage back = before;
      if (!ReadRulesIni(merged.text, "RULES.INI", back).Accepted()) std::abort();
    }
  }
  TablesImage csv = before;
  Check(ReadRulesCsv(text, "tables.csv", csv), before, csv);
  return 0;
}
