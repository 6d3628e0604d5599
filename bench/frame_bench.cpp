// The cost of composing one editor frame: the picture copy and the editor screens.
// A frame must be done well within one retrace (about 14.3 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "editor/screens.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/scripted_platform.h"

namespace {

void ComposeFrame(benchmark::State& state) {
  ScriptedPlatform platform;
  platform.Add(ScriptInput{});
  SetPlatformBackend(&platform);
  std::vector<uint8_t> picture(FrameSize, 7), back(FrameSize);
  PictureBuffer = picture.data();
  BackBuffer = back.data();
  CutFont();
  MenuState = static_cast<int16_t>(state.range(0));
  SelectedItem = static_cast<int16_t>(state.range(1));
  BuildingListPage = 1;
  MouseX = 80;  // over a list row
  MouseY = 60;
  for (auto _ : state) {
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    CategoryMenu();
    benchmark::DoNotOptimize(BackBuffer[64000 - 1]);
  }
  SetPlatformBackend(nullptr);
  PictureBuffer = BackBuffer = nullptr;
}

}  // namespace

// (MenuState, SelectedItem): menu only, each list, and each list with a page open.
BENCHMARK(ComposeFrame)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})
    ->Args({1, 3})->Args({2, 3})->Args({3, 20});
