#include "support/editor_run.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "editor/screens.h"
#include "rules/tables.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/picture.h"
#include "support/files.h"

namespace {

void Put16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The stored palette, 8-bit components.
std::vector<uint8_t> StoredPalette() {
  std::vector<uint8_t> p(768, 0);
  auto set = [&](int i, int r, int g, int b) {
    p[3 * i] = static_cast<uint8_t>(r);
    p[3 * i + 1] = static_cast<uint8_t>(g);
    p[3 * i + 2] = static_cast<uint8_t>(b);
  };
  for (int i = 0; i < 32; ++i) {
    int v = (i * 255 + 15) / 31;
    set(i, v, v, v);
  }
  set(32, 255, 255, 255);
  set(33, 140, 140, 140);
  set(34, 82, 82, 82);
  set(35, 0, 255, 0);
  set(36, 0, 192, 0);
  set(37, 0, 128, 0);
  for (int i = 49; i < 64; ++i) set(i, 17 * (i - 48), 17 * (i - 48), 0);
  for (int i = 64; i < 96; ++i) set(i, (132 * 31 + (i - 64) * 123 + 15) / 31, 0, 0);
  return p;
}

// LZW with 9-bit codes throughout: a clear code whenever the dictionary would need more.
class CodeWriter {
 public:
  void Put(unsigned code) {
    bits_ |= code << count_;
    count_ += 9;
    while (count_ >= 8) {
      bytes.push_back(static_cast<uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Flush() {
    if (count_ > 0) bytes.push_back(static_cast<uint8_t>(bits_ & 0xFF));
    bits_ = 0;
    count_ = 0;
  }
  std::vector<uint8_t> bytes;

 private:
  unsigned bits_ = 0;
  int count_ = 0;
};

std::vector<uint8_t> Compress(const std::vector<uint8_t>& pixels) {
  constexpr unsigned Clear = 256, End = 257, FirstFree = 258, Full = 511;
  CodeWriter out;
  std::map<std::pair<unsigned, unsigned>, unsigned> dictionary;
  unsigned next = FirstFree;
  out.Put(Clear);
  unsigned current = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    auto key = std::make_pair(current, static_cast<unsigned>(pixels[i]));
    auto found = dictionary.find(key);
    if (found != dictionary.end()) {
      current = found->second;
      continue;
    }
    out.Put(current);
    dictionary[key] = next++;
    if (next == Full) {
      out.Put(Clear);
      dictionary.clear();
      next = FirstFree;
    }
    current = pixels[i];
  }
  out.Put(current);
  out.Put(End);
  out.Flush();
  return out.bytes;
}

// A 320x200 picture in the stored format, padded to its fixed size: bands of greys 0..29,
// whose panel tint never equals an ink colour.
std::vector<uint8_t> StandInPicture() {
  std::vector<uint8_t> out = {'O', 'R', 'B', 'G', 'I', 'F'};
  Put16(out, 320);
  Put16(out, 200);
  out.push_back(0xD7);
  out.push_back(0);
  out.push_back(0);
  std::vector<uint8_t> palette = StoredPalette();
  out.insert(out.end(), palette.begin(), palette.end());
  out.push_back(0x2C);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 320);
  Put16(out, 200);
  out.push_back(0);
  out.push_back(8);
  std::vector<uint8_t> pixels(FrameSize);
  for (int i = 0; i < FrameSize; ++i) pixels[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 320 / 8) % 30);
  std::vector<uint8_t> data = Compress(pixels);
  for (size_t at = 0; at < data.size(); at += 255) {
    size_t n = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  if (out.size() > PictureSize) throw std::runtime_error("stand-in picture too large");
  out.resize(PictureSize, 0);
  return out;
}

std::vector<uint8_t> StandInProgram() {
  // "MZ", LastPageBytes 0, PageCount 2: the image ends at 512.
  std::vector<uint8_t> out = {'M', 'Z', 0, 0, 2, 0};
  out.resize(512, 0);
  std::vector<uint8_t> picture = StandInPicture();
  out.insert(out.end(), picture.begin(), picture.end());
  return out;
}

}  // namespace

void MakeProgramFile(const std::string& path, const std::vector<uint8_t>& settingsBlock) {
  std::vector<uint8_t> bytes;
  if (std::filesystem::exists(AssembledProgramPath()))
    bytes = ReadFileBytes(AssembledProgramPath());
  else
    bytes = StandInProgram();
  bytes.insert(bytes.end(), settingsBlock.begin(), settingsBlock.end());
  WriteFileBytes(path, bytes);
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
  return {MenuState, SelectedItem, VehicleListPage, BuildingListPage};
}

std::string Describe(const EditorState& s) {
  return "{menu " + std::to_string(s.menu) + ", item " + std::to_string(s.item) + ", vehicle page " +
         std::to_string(s.vehiclePage) + ", building page " + std::to_string(s.buildingPage) + "}";
}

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
  for (int row = y + 1; row <= y + 8; ++row)
    for (int col = x + 1; col <= x + 4 * chars; ++col) {
      uint8_t tint = static_cast<uint8_t>(picture[row * 320 + col] + 64);
      uint8_t value = frame[row * 320 + col];
      if (value != tint && value != picture[row * 320 + col]) colours.insert(value);
    }
  return colours;
}
