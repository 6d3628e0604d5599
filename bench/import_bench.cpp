// Reading a RULES.INI: the standard file a Save writes, and files near the 1 MiB limit
// made of sections that are no object's (a mod's own weapons and warheads), once with
// names far from every object's and once with names near them; and writing the tables
// into such a file.
#include <benchmark/benchmark.h>

#include <string>

#include "rule_files/import_report.h"
#include "rule_files/ini_reader.h"
#include "rule_files/object_lookup.h"
#include "rule_files/rules_writer.h"
#include "rule_files/write_into_plan.h"
#include "rules/tables.h"

namespace {

std::string StandardText() { return RulesText(DefaultTables()); }

// The standard file followed by other sections up to just under the limit. near: section
// names one letter off an object's ("E1X"), which the reader weighs as misspellings.
std::string BigText(bool near) {
  std::string text = StandardText();
  for (int n = 0;; ++n) {
    std::string section = near ? "[E" + std::to_string(n % 10) + static_cast<char>('A' + n % 26) + "]\r\n"
                               : "[Warhead" + std::to_string(n) + "]\r\n";
    section += "Spread=3\r\nWall=yes\r\nVerses=100%,50%,60%,25%,25%\r\nDamage=40\r\n\r\n";
    if (text.size() + section.size() > MaxImportBytes) break;
    text += section;
  }
  return text;
}

void Import(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    TablesImage tables = DefaultTables();
    const ImportReport report = ReadRulesIni(text, "RULES.INI", tables);
    benchmark::DoNotOptimize(report.ignoredSections);
    if (!report.Accepted()) state.SkipWithError("the file was refused");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ImportStandard(benchmark::State& state) { Import(state, StandardText()); }
BENCHMARK(BM_ImportStandard)->Unit(benchmark::kMicrosecond);

void BM_ImportOtherSections(benchmark::State& state) { Import(state, BigText(state.range(0) != 0)); }
BENCHMARK(BM_ImportOtherSections)->ArgName("near")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Headers alone: what one section that is no object's costs (the time over "sections").
void BM_ImportEmptySections(benchmark::State& state) {
  std::string text = StandardText();
  int sections = 0;
  for (int n = 0;; ++n, ++sections) {
    const std::string header = "[Warhead" + std::to_string(n) + "]\r\n";
    if (text.size() + header.size() > MaxImportBytes) break;
    text += header;
  }
  Import(state, text);
  state.counters["sections"] = sections;
}
BENCHMARK(BM_ImportEmptySections)->Unit(benchmark::kMillisecond);

void BM_WriteIntoOtherSections(benchmark::State& state) {
  const std::string text = BigText(false);
  TablesImage tables = DefaultTables();
  const RecordField* cost = FindField("Cost", Category::Infantry);
  uint8_t* dog = RecordIn(tables, Category::Infantry, 1);
  WriteField(dog, RefOf(*cost, Category::Infantry), static_cast<int16_t>(ReadField(dog, RefOf(*cost, Category::Infantry)) + 1));
  for (auto _ : state) {
    const MergedRules merged = WriteTablesInto(text, "RULES.INI", tables);
    benchmark::DoNotOptimize(merged.text.size());
    if (!merged.Accepted()) state.SkipWithError("the write was refused");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteIntoOtherSections)->Unit(benchmark::kMillisecond);

}  // namespace
