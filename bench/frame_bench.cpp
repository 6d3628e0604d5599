// The cost of composing one editor frame: the picture copy and the editor screens.
// A frame must be done well within one retrace (about 14.3 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "editor/screens.h"
#include "platform/scripted/scripted_platform.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/picture.h"
#include "store/program_layout.h"
#include "screen/pointer.h"
#include "store/settings.h"

namespace {

void ComposeFrame(benchmark::State& state) {
  ScriptedPlatform platform;
  platform.Add(ScriptInput{});
  SetPlatformBackend(&platform);
  std::vector<uint8_t> picture(FrameSize, 7), back(FrameSize);
  PictureBuffer = picture.data();
  BackBuffer = back.data();
  CutFont();
  ScreenState screens;
  screens.MenuState = static_cast<int16_t>(state.range(0));
  screens.SelectedItem = static_cast<int16_t>(state.range(1));
  screens.BuildingListPage = 1;
  MouseX = 80;  // over a list row
  MouseY = 60;
  for (auto _ : state) {
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    CategoryMenu(screens);
    benchmark::DoNotOptimize(BackBuffer[64000 - 1]);
  }
  SetPlatformBackend(nullptr);
  PictureBuffer = BackBuffer = nullptr;
}

}  // namespace

// (MenuState, SelectedItem): menu only, each list, and each list with a page open.
BENCHMARK(ComposeFrame)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})
    ->Args({1, 3})->Args({2, 3})->Args({3, 20});

namespace {

// The command buttons as the frame loop draws and tests them (no button down: no action).
struct ButtonLook {
  const char* label;
  int16_t x1, y1, x2, y2, textX, textY, hx1, hy1, hx2, hy2;
  bool acts;
};
constexpr ButtonLook Buttons[] = {
    {"Defaults", 192, 185, 230, 197, 197, 187, 199, 169, 235, 200, true},
    {"Save", 252, 185, 270, 197, 255, 187, 239, 169, 275, 200, true},
    {"Quit", 292, 185, 310, 197, 295, 187, 279, 169, 315, 200, false},
};

void DrawButtons() {
  for (const ButtonLook& b : Buttons) {
    DrawPanel(b.x1, b.y1, b.x2, b.y2, BackBuffer);
    DrawText(b.textX, b.textY, MouseIn(b.hx1, b.hy1, b.hx2, b.hy2) ? 62 : 31, b.label);
    if (b.acts) benchmark::DoNotOptimize(ButtonDown());
  }
}

// The title picture of the assembled program when it has been built, else a grey ramp.
void FillPicture(uint8_t* picture) {
  const std::string program = VARNOK_BINARY_DIR "/varnok";
  if (std::ifstream(program).good()) {
    LoadPicture(program.c_str(), PictureMagic, picture, ScreenWidth, true, ImageEnd(program));
    return;
  }
  for (int i = 0; i < FrameSize; ++i) picture[i] = static_cast<uint8_t>(i % 320 / 10);
}

// One whole frame of the loop with a property page open (the list beside it), the pointer
// still over the page's "Price:" row and no button down. The scripted retrace takes no
// time, so this is the work of one frame.
void PageFrame(benchmark::State& state) {
  ScriptedPlatform platform;
  ScriptInput still;
  still.move = std::pair{150, static_cast<int>(state.range(3))};
  platform.Add(still);  // the frame that the first platform call begins
  SetPlatformBackend(&platform);
  std::vector<uint8_t> picture(FrameSize), back(FrameSize);
  PictureBuffer = picture.data();
  BackBuffer = back.data();
  FillPicture(PictureBuffer);
  CutFont();
  SetMouseWindow(0, 12, 303, 183);
  ScreenState screens;
  screens.MenuState = static_cast<int16_t>(state.range(0));
  screens.SelectedItem = static_cast<int16_t>(state.range(1));
  screens.VehicleListPage = 0;
  screens.BuildingListPage = static_cast<int16_t>(state.range(2));
  constexpr int Batch = 4096;  // scripted frames added at a time, outside the timing
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      platform.Add(still, Batch);
      platform.paletteWrites.clear();
      left = Batch;
      state.ResumeTiming();
    }
    --left;
    ReadMouse();
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    CategoryMenu(screens);
    DrawButtons();
    DrawPointer(screens.pointer);
    PresentFrame();
    screens.press.PassShown();
    benchmark::DoNotOptimize(QuitRequested());
  }
  if (screens.MenuState != state.range(0) || screens.SelectedItem != state.range(1))
    state.SkipWithError("the frame changed the screen state");
  SetPlatformBackend(nullptr);
  PictureBuffer = BackBuffer = nullptr;
}
// (MenuState, SelectedItem, BuildingListPage, pointer row): the building page (its list on
// the middle page beside it), then the infantry and vehicle pages for comparison.
BENCHMARK(PageFrame)
    ->ArgNames({"menu", "item", "list_page", "y"})
    ->Args({3, 20, 1, 62})
    ->Args({1, 3, 0, 72})
    ->Args({2, 2, 0, 72});

// The floor: the two whole-frame copies every frame makes (picture to back, back to screen).
void TwoFrameCopies(benchmark::State& state) {
  std::vector<uint8_t> picture(FrameSize, 7), back(FrameSize), screen(FrameSize);
  for (auto _ : state) {
    std::memcpy(back.data(), picture.data(), FrameSize);
    benchmark::ClobberMemory();
    std::memcpy(screen.data(), back.data(), FrameSize);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(screen[FrameSize - 1]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * FrameSize);
}
BENCHMARK(TwoFrameCopies);

}  // namespace
