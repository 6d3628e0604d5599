/*
 * Times WriteRulesFile writing the default tables again and again to one RULES.INI in a fresh
 * temporary directory, with and without sync. The directory is made before the timed loop and
 * removed after it.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "rule_files/rules_writer.h"
#include "rules/tables.h"

namespace {

// One whole Save of the rules file with the default tables; Arg(1) includes the fsyncs.
void BM_WriteRules(benchmark::State& state) {
  char dir[] = "/tmp/varnok-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::string name = std::string(dir) + "/RULES.INI";
  const bool sync = state.range(0) != 0;
  RestoreDefaults();
  for (auto _ : state) WriteRulesFile(name.c_str(), sync);
  // The size can be read only after the loop, which creates the file.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(name)));
  // Passing ec keeps a failed cleanup from throwing.
  std::error_code ec;
  std::filesystem::permissions(name, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_WriteRules)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
