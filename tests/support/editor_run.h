// Helpers for tests that run the editor, whole or screen by screen, on the scripted platform.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "editor/screens.h"
#include "platform/scripted/scripted_platform.h"

// Writes a program file at path: a copy of the assembled program (every test is built
// after it). settingsBlock, when given, is appended as the saved tables.
void MakeProgramFile(const std::string& path, const std::vector<uint8_t>& settingsBlock = {});

// The three working tables as one settings block.
std::vector<uint8_t> WorkingTablesBlock();

// The screen state that tests drive single screens with. RunScripted leaves in it the
// state a run's last frame showed, as a run's own state ends with the run.
extern ScreenState Screens;

// The editor's screen state, compared as one value.
struct EditorState {
  int menu = 0, item = 0, vehiclePage = 0, buildingPage = 0;
  bool operator==(const EditorState&) const = default;
};
// Of the run under way, else of Screens.
EditorState CurrentEditorState();
std::string Describe(const EditorState& state);

// For tests of single screens: installs backend, gives PictureBuffer and BackBuffer
// storage of their own (a picture of greys whose tint is never an ink colour) and
// builds the font. Puts everything back on destruction.
class ScreenHarness {
 public:
  explicit ScreenHarness(ScriptedPlatform& backend);
  ~ScreenHarness();
  ScreenHarness(const ScreenHarness&) = delete;
  ScreenHarness& operator=(const ScreenHarness&) = delete;

 private:
  PlatformBackend* previousBackend_;
  uint8_t* previousPicture_;
  uint8_t* previousBack_;
  std::vector<uint8_t> picture_, back_;
};

// Colours of the pixels of a text line drawn at (x, y), chars wide, that differ from the
// panel tint over picture (so that only ink counts).
std::set<int> InkColours(const uint8_t* frame, const uint8_t* picture, int x, int y, int chars);

inline uint8_t Pixel(const uint8_t* frame, int x, int y) { return frame[y * 320 + x]; }
