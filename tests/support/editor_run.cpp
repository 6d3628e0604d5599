/*
 * Prepares what editor tests run on and reads back what they left. A whole run gets a program file
 * with optional tables at its end; a single screen gets a ScreenHarness, which swaps the global
 * backend and buffers for the length of a scope. State is then read as one comparable value, and
 * drawn text by the colours of its ink.
 */
#include "support/editor_run.h"

#include <filesystem>

#include "app/app.h"
#include "editor/screens.h"
#include "rules/tables.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "support/files.h"

void MakeProgramFile(const std::string& path, const std::vector<uint8_t>& settingsBlock) {
  std::vector<uint8_t> bytes = ReadFileBytes(AssembledProgramPath());
  bytes.insert(bytes.end(), settingsBlock.begin(), settingsBlock.end());
  WriteFileBytes(path, bytes);
  // The written file need not be executable, so the owner's rights are added and the other
  // permission bits stay.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

std::vector<uint8_t> WorkingTablesBlock() {
  std::vector<uint8_t> block;
  for (auto span : {std::span<const uint8_t>(InfantryBlock()), std::span<const uint8_t>(VehicleBlock()),
                    std::span<const uint8_t>(BuildingBlock())})
    block.insert(block.end(), span.begin(), span.end());
  return block;
}

EditorState CurrentEditorState() {
  // RunScreens() is null when no run is under way.
  const ScreenState& s = RunScreens() ? *RunScreens() : Screens;
  return {s.MenuState, s.SelectedItem, s.VehicleListPage, s.BuildingListPage};
}

std::string Describe(const EditorState& s) {
  return "{menu " + std::to_string(s.menu) + ", item " + std::to_string(s.item) + ", vehicle page " +
         std::to_string(s.vehiclePage) + ", building page " + std::to_string(s.buildingPage) + "}";
}

// The old globals are saved in the initializers, before the body overwrites them; harnesses that
// nest must therefore end in reverse order.
ScreenHarness::ScreenHarness(ScriptedPlatform& backend)
    : previousBackend_(GetPlatformBackend()),
      previousPicture_(PictureBuffer),
      previousBack_(BackBuffer),
      picture_(FrameSize),
      back_(FrameSize) {
  SetPlatformBackend(&backend);
  // Greys 0..29: tinted 64..93, never the ink colours 1, 31 or 62.
  for (int i = 0; i < FrameSize; ++i) picture_[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 7) % 30);
  PictureBuffer = picture_.data();
  BackBuffer = back_.data();
  CutFont();
}

ScreenHarness::~ScreenHarness() {
  SetPlatformBackend(previousBackend_);
  PictureBuffer = previousPicture_;
  BackBuffer = previousBack_;
}

std::set<int> InkColours(const uint8_t* frame, const uint8_t* picture, int x, int y, int chars) {
  std::set<int> colours;
  // Each character takes 4 columns, starting one pixel right of and below (x, y): x = 10 with 3
  // chars covers columns 11 to 22.
  for (int row = y + 1; row <= y + 8; ++row)
    for (int col = x + 1; col <= x + 4 * chars; ++col) {
      uint8_t tint = static_cast<uint8_t>(picture[row * 320 + col] + 64);
      uint8_t value = frame[row * 320 + col];
      // Over a picture pixel of 5 both 69, the tint, and a bare 5 count as background.
      if (value != tint && value != picture[row * 320 + col]) colours.insert(value);
    }
  return colours;
}
