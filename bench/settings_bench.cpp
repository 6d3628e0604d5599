#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rules/tables.h"
#include "store/program_layout.h"
#include "store/settings.h"

namespace {

// A program file of real size: this benchmark's own executable with a picture stand-in and
// a settings block behind it.
struct ProgramCopy {
  std::string dir, file;
  ProgramCopy() {
    char templ[] = "/tmp/varnok-bench-XXXXXX";
    if (mkdtemp(templ)) dir = templ;
    file = dir + "/varnok";
    std::filesystem::copy_file("/proc/self/exe", file);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    std::vector<char> behind(PictureSize + SettingsBlockSize, 'x');
    out.write(behind.data(), static_cast<std::streamsize>(behind.size()));
  }
  ~ProgramCopy() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// One Save of the settings block; Arg(1) includes the fsyncs of the new file and directory.
void BM_SaveSettings(benchmark::State& state) {
  ProgramCopy program;
  RestoreDefaults();
  const bool sync = state.range(0) != 0;
  for (auto _ : state) SaveSettingsFile(program.file, sync);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(program.file)));
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(program.file));
}
BENCHMARK(BM_SaveSettings)->ArgName("sync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadSettings(benchmark::State& state) {
  ProgramCopy program;
  for (auto _ : state) LoadSettings(program.file);
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
