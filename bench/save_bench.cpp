// One whole Save as the Save button runs it: RULES.INI, then the tables into the program
// file, on a copy of the assembled program in a fresh directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "rule_files/rules_writer.h"
#include "rules/tables.h"
#include "store/settings.h"

namespace {

void BM_Save(benchmark::State& state) {
  const std::string assembled = VARNOK_BINARY_DIR "/varnok";
  if (!std::filesystem::exists(assembled)) {
    state.SkipWithError("the program file has not been assembled (target program)");
    return;
  }
  char dir[] = "/tmp/varnok-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::string program = std::string(dir) + "/varnok";
  const std::string rules = std::string(dir) + "/RULES.INI";
  std::filesystem::copy_file(assembled, program);
  RestoreDefaults();
  const bool sync = state.range(0) != 0;
  // The first Save appends the tables; every later one rewrites a file of the same size.
  WriteRulesFile(rules.c_str(), sync);
  SaveSettingsFile(program, sync);
  for (auto _ : state) {
    WriteRulesFile(rules.c_str(), sync);
    SaveSettingsFile(program, sync);
  }
  const auto bytes = std::filesystem::file_size(rules) + std::filesystem::file_size(program);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["rules_bytes"] = static_cast<double>(std::filesystem::file_size(rules));
  state.counters["program_bytes"] = static_cast<double>(std::filesystem::file_size(program));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_Save)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
