// What one presented frame costs through the SDL backend (palette conversion, upload,
// pre-scale and 4:3 scale) in a window on a private virtual X server, and what a still
// screen costs. Frames are paced at 70.086 Hz, so wall time per frame is the retrace
// period; the CPU columns (the whole process, renderer threads included) and the X
// server's share are the cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "screen/frames.h"
#include "screen/platform.h"
#include "screen/sdl_platform.h"
#include "support/xvfb.h"

// The GL driver keeps allocations past its unloading when built with sanitizers.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

XvfbServer* Server = nullptr;
std::unique_ptr<SdlPlatform> Platform;
std::vector<uint8_t> Back(FrameSize);

// CPU seconds the X server has used so far.
double ServerCpuSeconds() {
  std::ifstream stat("/proc/" + std::to_string(Server->pid()) + "/stat");
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / sysconf(_SC_CLK_TCK);
}

// Opens the window on the given renderer ("" for SDL's choice) with a busy picture.
bool OpenWindow(const char* renderer) {
  if (!Server) {
    Server = new XvfbServer;
    if (!Server->Start()) {
      std::fprintf(stderr, "%s\n", Server->error().c_str());
      return false;
    }
    setenv("DISPLAY", Server->display().c_str(), 1);
  }
  if (Platform) ::SetVideoMode(3);
  Platform.reset();
  if (*renderer)
    setenv("SDL_RENDER_DRIVER", renderer, 1);
  else
    unsetenv("SDL_RENDER_DRIVER");
  Platform = std::make_unique<SdlPlatform>();
  SetPlatformBackend(Platform.get());
  if (::MouseReset() == 0) return false;
  ::SetVideoMode(0x13);
  for (int i = 0; i < 256; ++i) ::SetPaletteEntry(i, i & 63, (i * 7) & 63, (i * 13) & 63);
  for (int i = 0; i < FrameSize; ++i) Back[i] = static_cast<uint8_t>(i * 31 + i / 320);
  BackBuffer = Back.data();
  ::PresentFrame();
  return true;
}

const char* const Renderers[] = {"", "software"};

void Report(benchmark::State& state, double serverCpu) {
  state.counters["server_cpu_ms_per_frame"] =
      benchmark::Counter(serverCpu * 1000 / static_cast<double>(state.iterations()));
  state.SetLabel(*Renderers[state.range(0)] ? Renderers[state.range(0)] : "default renderer");
}

// The frame loop's case: the pointer's colour cycle changes the palette every frame,
// and the picture changes under the pointer.
void BM_PresentChangedFrame(benchmark::State& state) {
  if (!OpenWindow(Renderers[state.range(0)])) {
    state.SkipWithError("no window");
    return;
  }
  double serverStart = ServerCpuSeconds();
  uint8_t phase = 0;
  for (auto _ : state) {
    ++phase;
    ::SetPaletteEntry(37, phase & 63, 63, 0);
    Back[(phase * 977) % FrameSize] ^= 0x55;
    ::PresentFrame();
  }
  Report(state, ServerCpuSeconds() - serverStart);
}

// Nothing changed since the last frame, though the colour cycle rewrote its entries
// (one in passing) as it does every frame: only the comparisons and the event pump.
void BM_PresentStillFrame(benchmark::State& state) {
  if (!OpenWindow(Renderers[state.range(0)])) {
    state.SkipWithError("no window");
    return;
  }
  double serverStart = ServerCpuSeconds();
  for (auto _ : state) {
    ::SetPaletteEntry(40, 0, 20, 0);
    ::SetPaletteEntry(40, 40 & 63, (40 * 7) & 63, (40 * 13) & 63);
    ::PresentFrame();
  }
  Report(state, ServerCpuSeconds() - serverStart);
}

BENCHMARK(BM_PresentChangedFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(280)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentStillFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(280)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
