// What one presented frame costs through the SDL backend (change tracking, palette
// conversion and scaling into the window surface, sending the changed areas) in a
// window on a private virtual X server, and what scaling alone costs without a window.
// Frames are paced at 70.086 Hz, so wall time per frame is the retrace period; the CPU
// columns (the whole process) and the X server's share are the cost.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "hosts/sdl/sdl_platform.h"
#include "screen/frames.h"
#include "screen/window_picture.h"
#include "support/xvfb.h"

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

SDL_Window* ProgramWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

// The window at width x height at the screen's corner, showing a busy picture.
bool OpenWindow(int width, int height) {
  if (!Server) {
    Server = new XvfbServer;
    if (!Server->Start("3000x2300x24")) {
      std::fprintf(stderr, "%s\n", Server->error().c_str());
      return false;
    }
    setenv("DISPLAY", Server->display().c_str(), 1);
  }
  if (!Platform) {
    Platform = std::make_unique<SdlPlatform>();
    SetPlatformBackend(Platform.get());
    if (::MouseReset() == 0) return false;
    ::SetVideoMode(0x13);
  }
  SDL_Window* window = ProgramWindow();
  if (!window) return false;
  SDL_SetWindowPosition(window, 0, 0);
  SDL_SetWindowSize(window, width, height);
  for (int i = 0; i < 256; ++i) ::SetPaletteEntry(i, i & 63, (i * 7) & 63, (i * 13) & 63);
  for (int i = 0; i < FrameSize; ++i) Back[i] = static_cast<uint8_t>(i * 31 + i / 320);
  BackBuffer = Back.data();
  for (int i = 0; i < 20; ++i) ::PresentFrame();  // the resize has arrived and was drawn
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return w == width && h == height;
}

void Report(benchmark::State& state, double serverCpu) {
  state.counters["server_cpu_ms_per_frame"] =
      benchmark::Counter(serverCpu * 1000 / static_cast<double>(state.iterations()));
}

// The frame loop's usual case: the pointer's colour cycle changes an entry and the
// picture changes under the pointer.
void BM_PresentChangedFrame(benchmark::State& state) {
  if (!OpenWindow(960, 720)) return state.SkipWithError("no window");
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

// Every pixel of the frame changed: the whole window is scaled and sent.
void BM_PresentWholeFrame(benchmark::State& state) {
  if (!OpenWindow(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))))
    return state.SkipWithError("no window");
  double serverStart = ServerCpuSeconds();
  for (auto _ : state) {
    for (uint8_t& pixel : Back) pixel ^= 1;
    ::PresentFrame();
  }
  Report(state, ServerCpuSeconds() - serverStart);
}

// Nothing changed since the last frame, though the colour cycle rewrote its entries
// (one in passing) as it does every frame: only the comparisons and the event pump.
void BM_PresentStillFrame(benchmark::State& state) {
  if (!OpenWindow(960, 720)) return state.SkipWithError("no window");
  double serverStart = ServerCpuSeconds();
  for (auto _ : state) {
    ::SetPaletteEntry(40, 0, 20, 0);
    ::SetPaletteEntry(40, 40 & 63, (40 * 7) & 63, (40 * 13) & 63);
    ::PresentFrame();
  }
  Report(state, ServerCpuSeconds() - serverStart);
}

// Scaling the whole window into a plain buffer, no window system involved.
void BM_ScaleWholeWindow(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<uint32_t> palette(256), pixels(static_cast<size_t>(w) * h);
  for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x010307u & 0xFFFFFF);
  std::vector<uint8_t> frame(FrameSize);
  for (int i = 0; i < FrameSize; ++i) frame[i] = static_cast<uint8_t>(i * 31 + i / 320);
  WindowScaler scaler;
  scaler.Resize(w, h);
  for (auto _ : state) {
    scaler.Draw(frame.data(), palette.data(), {0, 0, w, h}, pixels.data(), w);
    benchmark::DoNotOptimize(pixels.data());
  }
}

BENCHMARK(BM_PresentChangedFrame)->Iterations(280)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentWholeFrame)
    ->Args({960, 720})
    ->Args({2880, 2160})
    ->Iterations(140)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentStillFrame)->Iterations(280)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleWholeWindow)->Args({960, 720})->Args({2880, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
