#include "screen/picture.h"
#include "store/program_layout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "platform/platform.h"
#include "platform/scripted/null_platform.h"
#include "store/settings.h"
#include "support/files.h"
#include "support/gif_streams.h"
#include "tools/title_palette.h"

namespace {
constexpr size_t Frame = 64000;
constexpr uint8_t Untouched = 0xA5;

// Records the palette writes; everything else is inert.
class PaletteRecorder final : public NullPlatform {
 public:
  struct Entry {
    int index, red, green, blue;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> writes;
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override {
    writes.push_back({index, red, green, blue});
  }
};

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPlatformBackend(&recorder); }
  void TearDown() override { SetPlatformBackend(nullptr); }

  // Loads bytes placed at offset of a fresh file into a destination framed by guard bytes.
  std::vector<uint8_t> Load(const std::vector<uint8_t>& bytes, bool setPalette = true,
                            uint32_t offset = 0, uint16_t rowLength = 320,
                            const char* magic = "ORBGIF") {
    std::vector<uint8_t> file(offset, 0x77);
    file.insert(file.end(), bytes.begin(), bytes.end());
    std::string path = dir.file("picture.bin");
    WriteFileBytes(path, file);
    std::vector<uint8_t> guarded(Frame + 2 * Guard, Untouched);
    LoadPicture(path.c_str(), magic, guarded.data() + Guard, rowLength, setPalette, offset);
    for (size_t i = 0; i < Guard; ++i) {
      EXPECT_EQ(guarded[i], Untouched) << "written before the destination";
      EXPECT_EQ(guarded[Guard + Frame + i], Untouched) << "written after the destination";
    }
    return std::vector<uint8_t>(guarded.begin() + Guard, guarded.begin() + Guard + Frame);
  }

  static constexpr size_t Guard = 4096;
  TempDir dir;
  PaletteRecorder recorder;
};

// The program file as built: the linked image, then the picture.
struct BuiltFile {
  std::vector<uint8_t> bytes;
  size_t imageEnd;
  std::vector<uint8_t> Picture() const {
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(imageEnd),
                                bytes.begin() + static_cast<long>(imageEnd + PictureSize));
  }
};
BuiltFile BuiltProgram() {
  BuiltFile f;
  f.bytes = ReadFileBytes(AssembledProgramPath());
  f.imageEnd = ReadFileBytes(std::string(VARNOK_BINARY_DIR) + "/varnok_image").size();
  return f;
}

// A hand-made stream: the stored header, then codes of given widths in sub-blocks.
struct Stream {
  int paletteBits = 8;
  int minimumCodeSize = 8;
  int left = 0, top = 0, width = 320, height = 200;
  uint8_t aspect = 0, separator = 0x2C, imageFlags = 0;
  std::vector<std::pair<int, int>> codes;  // (code, width)
  int blockSize = 255;

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = {'O', 'R', 'B', 'G', 'I', 'F', 0x40, 0x01, 0xC8, 0x00};
    out.push_back(static_cast<uint8_t>(0x80 | 0x70 | (paletteBits - 1)));
    out.push_back(0);
    out.push_back(aspect);
    for (int i = 0; i < (1 << paletteBits); ++i) out.insert(out.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(4 * i)});
    out.push_back(separator);
    for (int v : {left, top, width, height}) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    out.push_back(imageFlags);
    out.push_back(static_cast<uint8_t>(minimumCodeSize));
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int count = 0;
    for (auto [code, bits] : codes) {
      acc |= static_cast<uint32_t>(code) << count;
      for (count += bits; count >= 8; count -= 8, acc >>= 8) data.push_back(static_cast<uint8_t>(acc));
    }
    if (count > 0) data.push_back(static_cast<uint8_t>(acc));
    for (size_t at = 0; at < data.size(); at += blockSize) {
      size_t n = std::min<size_t>(blockSize, data.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + at, data.begin() + at + n);
    }
    out.insert(out.end(), {0, 0x3B});
    return out;
  }
};

// Offset in the stored layout of the palette's first byte and of the separator.
constexpr size_t PaletteAt = 13;
constexpr size_t SeparatorAt = 13 + 768;

void WritePng(const std::string& path, const std::vector<uint8_t>& pixels,
              const std::vector<std::array<int, 3>>& palette) {
  std::vector<uint8_t> rgb(Frame * 3);
  for (size_t i = 0; i < Frame; ++i)
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<uint8_t>(palette[pixels[i]][c] * 255 / 63);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 320;
  image.height = 200;
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << path;
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}
}  // namespace

// The program file carries the picture behind the image, in the stored size and layout,
// and the reference library reads the same pixels and palette from it.
TEST_F(PictureTest, ProgramFileCarriesTheTitlePicture) {
  BuiltFile program = BuiltProgram();
  ASSERT_EQ(program.bytes.size(), program.imageEnd + PictureSize);
  std::vector<uint8_t> image = ReadFileBytes(std::string(VARNOK_BINARY_DIR) + "/varnok_image");
  ASSERT_TRUE(std::equal(image.begin(), image.end(), program.bytes.begin())) << "image changed";
  EXPECT_EQ(ImageEnd(AssembledProgramPath()), program.imageEnd) << "the picture is not where the program looks for it";

  std::vector<uint8_t> picture = program.Picture();
  EXPECT_EQ(std::string(picture.begin(), picture.begin() + 6), "ORBGIF");
  EXPECT_EQ(picture[10], 0xD7);
  EXPECT_EQ(picture[12], 0);
  EXPECT_EQ(picture[SeparatorAt], 0x2C);
  // Sub-blocks of at most 255 bytes, the terminator, the trailer, then only filler.
  size_t at = SeparatorAt + 11;
  while (picture.at(at) != 0) at += 1 + picture[at];
  EXPECT_EQ(picture.at(at + 1), 0x3B);
  for (size_t i = at + 2; i < picture.size(); ++i) ASSERT_EQ(picture[i], 0) << "filler at " << i;

  std::vector<uint8_t> pixels = Load(program.bytes, true, 0, 320, "ORBGIF");
  EXPECT_TRUE(recorder.writes.empty()) << "the image start is not a picture";
  pixels = Load(picture, true, 0);
  std::vector<uint8_t> atImageEnd(Frame, Untouched);
  LoadPicture(AssembledProgramPath().c_str(), PictureMagic, atImageEnd.data(), 320, false,
              static_cast<uint32_t>(program.imageEnd));
  EXPECT_EQ(atImageEnd, pixels);

  GifPicture reference = GiflibDecode(picture);
  ASSERT_EQ(reference.width, 320);
  ASSERT_EQ(reference.height, 200);
  EXPECT_EQ(reference.pixels, pixels);

  auto expected = TitlePalette();
  ASSERT_EQ(recorder.writes.size(), 256u);
  std::vector<std::array<int, 3>> palette;
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(recorder.writes[i], (PaletteRecorder::Entry{i, expected[i][0] / 4, expected[i][1] / 4,
                                                           expected[i][2] / 4}))
        << "entry " << i;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(reference.palette[3 * i + c], expected[i][c]) << "entry " << i;
    palette.push_back({recorder.writes[i].red, recorder.writes[i].green, recorder.writes[i].blue});
  }
  WritePng(std::string(VARNOK_BINARY_DIR) + "/title.png", pixels, palette);
}

// The picture works as the backdrop: greys under the panels, light beside the arrows,
// none of the entries the pointer cycles.
TEST_F(PictureTest, TitlePictureSuitsTheEditorScreens) {
  std::vector<uint8_t> pixels = Load(BuiltProgram().Picture(), false);
  struct Area {
    const char* name;
    int x1, y1, x2, y2;
  };
  const Area panels[] = {{"category menu", 20, 30, 66, 70},   {"list", 70, 30, 134, 182},
                         {"page", 140, 30, 314, 182},         {"Defaults", 192, 185, 234, 197},
                         {"Save", 252, 185, 274, 197},        {"Quit", 292, 185, 314, 197},
                         {"number prompt", 100, 45, 214, 82}};
  for (const Area& a : panels)
    for (int y = a.y1; y <= a.y2; ++y)
      for (int x = a.x1; x <= a.x2; ++x)
        ASSERT_LE(pixels[y * 320 + x], 12) << a.name << " at " << x << "," << y;
  const Area beside[] = {{"menu arrow", 67, 35, 69, 56}, {"list arrow", 135, 30, 139, 44},
                         {"list arrow", 135, 83, 139, 182}};
  for (const Area& a : beside)
    for (int y = a.y1; y <= a.y2; ++y)
      for (int x = a.x1; x <= a.x2; ++x)
        ASSERT_TRUE(pixels[y * 320 + x] >= 16 && pixels[y * 320 + x] <= 32) << a.name << " at " << x << "," << y;
  for (size_t i = 0; i < Frame; ++i)
    ASSERT_FALSE(pixels[i] == 37 || (pixels[i] >= 40 && pixels[i] <= 43)) << "pixel " << i;

  // For review: the picture as it looks behind the open property page.
  std::vector<uint8_t> screen = pixels;
  for (const Area& a : panels) {
    if (std::string(a.name) == "number prompt") continue;
    for (int y = a.y1; y <= a.y2; ++y)
      for (int x = a.x1; x <= a.x2; ++x) {
        bool frame = y == a.y1 || y == a.y2 || x == a.x1 || x == a.x2 ||
                     ((y == a.y1 + 2 || y == a.y2 - 2) && x >= a.x1 + 2 && x <= a.x2 - 2) ||
                     ((x == a.x1 + 2 || x == a.x2 - 2) && y > a.y1 + 2 && y < a.y2 - 2);
        bool inside = y > a.y1 + 2 && y < a.y2 - 2 && x > a.x1 + 2 && x < a.x2 - 2;
        if (frame) screen[y * 320 + x] = 95;
        else if (inside) screen[y * 320 + x] = static_cast<uint8_t>(pixels[y * 320 + x] + 64);
      }
  }
  for (int row = 0; row < 14; ++row)  // text stand-ins: white and yellow bars, arrows
    for (int x = 0; x < 30; ++x) {
      screen[(40 + row * 10) * 320 + 75 + x] = row % 3 ? 31 : 62;
      screen[(40 + row * 10) * 320 + 150 + x] = 31;
      screen[(40 + row * 10) * 320 + 200 + x] = 21;
    }
  for (int y = 35; y <= 42; ++y)
    for (int x = 132; x <= 139; ++x) screen[y * 320 + x] = 1;
  auto expected = TitlePalette();
  std::vector<std::array<int, 3>> palette;
  for (auto& c : expected) palette.push_back({c[0] / 4, c[1] / 4, c[2] / 4});
  WritePng(std::string(VARNOK_BINARY_DIR) + "/title_screen.png", screen, palette);
}

// The encoder pads what fits to the stored size and refuses, with a message, what not.
TEST_F(PictureTest, EncoderFitsThePictureOrFailsClearly) {
  struct Case {
    const char* name;
    std::function<uint8_t(int)> pixel;
    bool fits;
  };
  const Case cases[] = {
      {"stripes", [](int i) { return static_cast<uint8_t>((i % 320) / 10); }, true},
      {"every colour in turn", [](int i) { return static_cast<uint8_t>(i * 7); }, true},
      {"noise", [rng = std::mt19937(5)](int) mutable { return static_cast<uint8_t>(rng()); }, false},
  };
  const std::string encoder = std::string(VARNOK_BINARY_DIR) + "/tools/picture_encode";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> indices(Frame);
    for (int i = 0; i < int(Frame); ++i) indices[i] = c.pixel(i);
    WriteFileBytes(dir.file("in.raw"), indices);
    std::string out = dir.file("out.orb");
    std::filesystem::remove(out);
    // Quoted: the checkout's folder may have spaces in its name.
    std::string command = "'" + encoder + "' '" + dir.file("in.raw") + "' '" + out + "' >'" +
                          dir.file("log") + "' 2>&1";
    int status = std::system(command.c_str());
    std::string log = ReadFileText(dir.file("log"));
    if (!c.fits) {
      EXPECT_NE(status, 0);
      EXPECT_NE(log.find("27784 bytes the program file reserves"), std::string::npos) << log;
      EXPECT_FALSE(std::filesystem::exists(out));
      continue;
    }
    ASSERT_EQ(status, 0) << log;
    std::vector<uint8_t> picture = ReadFileBytes(out);
    ASSERT_EQ(picture.size(), PictureSize);
    EXPECT_EQ(GiflibDecode(picture).pixels, indices);
    EXPECT_EQ(Load(picture, false), indices);
  }
}

// Streams written by the reference library decode to its pixels, placed in the
// image's rectangle of the destination, with its palette.
TEST_F(PictureTest, DecodesReferenceStreams) {
  for (const GifPicture& sample : SampleGifPictures()) {
    SCOPED_TRACE(sample.name);
    std::vector<uint8_t> gif = GiflibEncode(sample);
    GifPicture reference = GiflibDecode(gif);
    ASSERT_EQ(reference.pixels, sample.pixels);
    recorder.writes.clear();
    std::vector<uint8_t> pixels = Load(WithMagic(gif, "ORBGIF"));
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        bool inside = x >= sample.left && x < sample.left + sample.width && y >= sample.top &&
                      y < sample.top + sample.height;
        uint8_t want = inside ? reference.pixels[(y - sample.top) * sample.width + x - sample.left] : Untouched;
        ASSERT_EQ(pixels[y * 320 + x], want) << "at " << x << "," << y;
      }
    ASSERT_EQ(recorder.writes.size(), size_t{1} << sample.paletteBits);
    for (size_t i = 0; i < recorder.writes.size(); ++i)
      ASSERT_EQ(recorder.writes[i], (PaletteRecorder::Entry{int(i), sample.palette[3 * i] >> 2,
                                                             sample.palette[3 * i + 1] >> 2,
                                                             sample.palette[3 * i + 2] >> 2}));
  }
}

// Pictures that do not fit end safely: the guards stay intact and what fits is right.
TEST_F(PictureTest, OversizedPicturesStayInsideTheDestination) {
  struct Case {
    const char* name;
    int width, height, left, top;
    uint16_t rowLength;
  };
  const Case cases[] = {{"more rows", 320, 260, 0, 0, 320},
                        {"wider than a row", 400, 200, 0, 0, 320},
                        {"right edge", 100, 50, 300, 10, 320},
                        {"below the bottom", 320, 20, 0, 195, 320},
                        {"rows of 333", 320, 200, 0, 0, 333},
                        {"rows of 0", 64, 64, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifPicture p;
    p.width = c.width;
    p.height = c.height;
    p.left = c.left;
    p.top = c.top;
    p.palette.resize(768, 9);
    for (int i = 0; i < c.width * c.height; ++i) p.pixels.push_back(static_cast<uint8_t>(i * 7 / 5));
    std::vector<uint8_t> pixels = Load(WithMagic(GiflibEncode(p), "ORBGIF"), false, 0, c.rowLength);
    // Wherever a pixel lands inside, it is the last one stored at that place.
    std::vector<int> want(Frame, Untouched);
    for (int64_t i = 0; i < int64_t{c.width} * c.height; ++i) {
      int64_t offset = (c.top + i / c.width) * int64_t{c.rowLength} + c.left + i % c.width;
      if (offset < int64_t{Frame}) want[offset] = p.pixels[i];
    }
    for (size_t i = 0; i < Frame; ++i) ASSERT_EQ(pixels[i], want[i]) << "offset " << i;
  }
}

// Hand-made code sequences for the corners of the code stream. Each runs with image
// rows equal to the destination rows and with narrower ones: the same pixels either way.
TEST_F(PictureTest, CodeStreamCorners) {
  struct Case {
    const char* name;
    int minimumCodeSize;
    std::vector<std::pair<int, int>> codes;  // (code, width)
    std::vector<uint8_t> pixels;             // stored from the top-left corner
  };
  const Case cases[] = {
      {"clear then end stores nothing", 8, {{256, 9}, {257, 9}}, {}},
      {"two clears store nothing for the first", 8, {{256, 9}, {256, 9}, {5, 9}, {257, 9}}, {5}},
      {"a code equal to the next free code", 8, {{256, 9}, {7, 9}, {258, 9}, {257, 9}}, {7, 7, 7}},
      {"entries chain", 8, {{256, 9}, {1, 9}, {2, 9}, {258, 9}, {260, 9}, {257, 9}},
       {1, 2, 1, 2, 1, 2, 1}},
      {"a clear resets the dictionary", 8,
       {{256, 9}, {1, 9}, {2, 9}, {256, 9}, {3, 9}, {4, 9}, {258, 9}, {257, 9}}, {1, 2, 3, 4, 3, 4}},
      {"data that runs out before the end code", 8, {{256, 9}, {9, 9}, {8, 9}}, {9, 8}},
      {"no clear code first", 8, {{4, 9}, {6, 9}, {258, 9}, {257, 9}}, {4, 6, 0, 4}},
      // After the clear, 258 still holds "1 2": stored as its low byte, then walked as
      // the previous string; the entry it makes points at itself and ends the data.
      {"a stale code after a clear, then a circular chain", 8,
       {{256, 9}, {1, 9}, {2, 9}, {256, 9}, {258, 9}, {258, 9}, {258, 9}, {257, 9}},
       {1, 2, 2, 1, 2, 2}},
      // Codes 6 and 7 lie inside the palette: single pixels, though 7 is "next free".
      {"codes inside the palette above the clear code", 2,
       {{4, 3}, {3, 3}, {7, 3}, {7, 3}, {6, 4}, {5, 4}}, {3, 3, 3, 7, 3, 6}},
  };
  for (const Case& c : cases)
    for (int width : {320, 100}) {
      SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
      Stream s;
      s.minimumCodeSize = c.minimumCodeSize;
      s.width = width;
      s.codes = c.codes;
      std::vector<uint8_t> pixels = Load(s.Bytes());
      std::vector<uint8_t> want(Frame, Untouched);
      std::copy(c.pixels.begin(), c.pixels.end(), want.begin());
      ASSERT_EQ(pixels, want);
    }
}

// A code inside the palette that names the next free code repeats the previous string,
// yet stands for its own single pixel when a later entry is walked back through it.
TEST_F(PictureTest, CodeInsideThePaletteThatIsTheNextFreeCode) {
  Stream s;
  s.minimumCodeSize = 2;  // clear 4, end 5, entries from 6; the palette has 256 entries
  int nextFree = 6, width = 3;
  auto put = [&](int code, bool makesEntry) {
    s.codes.push_back({code, width});
    if (makesEntry && nextFree <= 4095) ++nextFree;
    if (width < 12 && nextFree >= (1 << width)) ++width;
  };
  put(4, false);
  put(1, false);
  while (nextFree < 255) put(1, true);
  put(255, true);  // "1 1"; entry 255 is (1, 1)
  put(1, true);    // entry 256 is (255, 1)
  put(256, true);  // "255 1"
  put(5, false);
  std::vector<uint8_t> want(250, 1);
  want.insert(want.end(), {1, 1, 1, 255, 1});
  for (int imageWidth : {320, 319}) {
    SCOPED_TRACE(imageWidth);
    s.width = imageWidth;
    std::vector<uint8_t> pixels = Load(s.Bytes());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), pixels.begin()));
    EXPECT_EQ(pixels[want.size()], Untouched);
  }
}

// Codes widen as the dictionary grows, sub-blocks of any length join into one stream,
// and decoding stops when the destination is full.
TEST_F(PictureTest, CodeWidthGrowsAndSubBlocksJoin) {
  // Two colours, minimum code size 2: literal pairs make entries 6, 7, 8, ... and the
  // width goes 3, 4, 5, ... each time the next free code reaches 2^width.
  Stream s;
  s.paletteBits = 1;
  s.minimumCodeSize = 2;
  s.codes.push_back({4, 3});
  std::vector<uint8_t> want;
  int nextFree = 6, width = 3;
  for (int i = 0; i < 5000; ++i) {
    int pixel = (i / 3) & 1;
    s.codes.push_back({pixel, width});
    want.push_back(static_cast<uint8_t>(pixel));
    if (i > 0 && nextFree <= 4095) ++nextFree;
    if (width < 12 && nextFree >= (1 << width)) ++width;
  }
  s.codes.push_back({5, width});
  for (int blockSize : {255, 1, 2, 100}) {
    SCOPED_TRACE(blockSize);
    s.blockSize = blockSize;
    std::vector<uint8_t> pixels = Load(s.Bytes());
    ASSERT_TRUE(std::equal(want.begin(), want.end(), pixels.begin()));
    ASSERT_EQ(pixels[want.size()], Untouched);
  }
}

// What the header decides before any pixel: refusals, and what each leaves behind.
TEST_F(PictureTest, HeaderChecks) {
  Stream good;
  good.codes = {{256, 9}, {42, 9}, {257, 9}};
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    size_t paletteWrites;
    bool decodes;
  };
  std::vector<Case> cases = {
      {"the stored picture", [](auto&) {}, 256, true},
      {"aspect byte not zero", [](auto& b) { b[12] = 49; }, 0, false},
      {"extension block before the image", [](auto& b) { b[SeparatorAt] = 0x21; }, 256, false},
      {"interlaced", [](auto& b) { b[SeparatorAt + 9] = 0x40; }, 256, false},
      {"local palette", [](auto& b) { b[SeparatorAt + 9] = 0x80; }, 256, false},
      {"minimum code size 12", [](auto& b) { b[SeparatorAt + 10] = 12; }, 256, false},
      {"palette-present bit clear", [](auto& b) { b[10] &= 0x7F; }, 256, true},
  };
  for (int i = 0; i < 6; ++i)
    cases.push_back({"magic byte differs", [i](auto& b) { b[i] ^= 0x20; }, 0, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good.Bytes();
    c.change(bytes);
    recorder.writes.clear();
    std::vector<uint8_t> pixels = Load(bytes);
    EXPECT_EQ(recorder.writes.size(), c.paletteWrites);
    EXPECT_EQ(pixels[0], c.decodes ? 42 : Untouched);
    EXPECT_EQ(pixels[1], Untouched);
  }
}

TEST_F(PictureTest, PaletteIsSentInIndexOrderOnlyWhenAsked) {
  Stream s;
  s.paletteBits = 3;
  s.minimumCodeSize = 3;
  s.codes = {{8, 4}, {6, 4}, {9, 4}};
  std::vector<uint8_t> pixels = Load(s.Bytes(), true, 1000);
  ASSERT_EQ(pixels[0], 6);
  ASSERT_EQ(recorder.writes.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(recorder.writes[i], (PaletteRecorder::Entry{i, i / 4, 2 * i / 4, 4 * i / 4}));

  recorder.writes.clear();
  pixels = Load(s.Bytes(), false, 1000);
  EXPECT_EQ(pixels[0], 6);
  EXPECT_TRUE(recorder.writes.empty());
  // Only the magic's first six characters count.
  pixels = Load(s.Bytes(), false, 0, 320, "ORBGIF and more");
  EXPECT_EQ(pixels[0], 6);
}

TEST_F(PictureTest, MissingFileChangesNothing) {
  std::vector<uint8_t> destination(Frame, Untouched);
  LoadPicture(dir.file("absent").c_str(), "ORBGIF", destination.data(), 320, true, 0);
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_EQ(destination, std::vector<uint8_t>(Frame, Untouched));
}

// The file is closed on every way out.
TEST_F(PictureTest, ClosesTheFileEveryTime) {
  Stream s;
  s.codes = {{256, 9}, {1, 9}, {257, 9}};
  std::vector<uint8_t> good = s.Bytes();
  std::vector<uint8_t> badMagic = WithMagic(good, "GIF87a");
  std::vector<uint8_t> noImage = good;
  noImage[SeparatorAt] = 0x21;
  int before = OpenDescriptors();
  for (int i = 0; i < 50; ++i)
    for (const auto* bytes : {&good, &badMagic, &noImage}) Load(*bytes);
  EXPECT_EQ(OpenDescriptors(), before);
}

using PictureDeathTest = PictureTest;

// A header cut short anywhere before the first sub-block's length byte is a disk read error.
TEST_F(PictureDeathTest, ShortHeaderIsARuntimeError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Stream s;
  s.codes = {{256, 9}, {257, 9}};
  std::vector<uint8_t> bytes = s.Bytes();
  const size_t lengthByteAt = SeparatorAt + 11;
  for (size_t cut : {size_t{0}, size_t{3}, size_t{6}, size_t{12}, PaletteAt + 100, SeparatorAt,
                     SeparatorAt + 5, SeparatorAt + 10, lengthByteAt}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> shortened(bytes.begin(), bytes.begin() + cut);
    // The report goes to standard output; send it where the death test looks.
    EXPECT_EXIT((dup2(2, 1), Load(shortened)), ::testing::ExitedWithCode(ErrDiskRead),
                "Runtime error 100 at LoadPicture\\.\r\n");
  }
  // A file that ends right after that length byte is no error: the data just runs out.
  std::vector<uint8_t> headerOnly(bytes.begin(), bytes.begin() + lengthByteAt + 1);
  EXPECT_EQ(Load(headerOnly)[0], Untouched);
}

// A file that cannot seek (a pipe) ends the program with the report for that failure.
TEST_F(PictureDeathTest, FailedSeekIsARuntimeError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int ends[2];
        if (pipe(ends) != 0) std::_Exit(1);
        std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
        std::vector<uint8_t> destination(Frame);
        LoadPicture(path.c_str(), "ORBGIF", destination.data(), 320, true, 0);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(DosErrorCode(ESPIPE)), "");
}
