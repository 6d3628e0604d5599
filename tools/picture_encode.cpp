// Encodes 64000 palette indices (320x200, row by row) into the program's stored
// title picture: the GIF87a layout under the program's own magic, one image, LZW data in
// sub-blocks of at most 255 bytes, then filler up to the picture's fixed size.
//   picture_encode <indices.raw> <picture.out>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "store/program_layout.h"
#include "tools/title_palette.h"

namespace {
constexpr int Width = 320;
constexpr int Height = 200;
constexpr int MinimumCodeSize = 8;
constexpr int MaxCode = 4095;
constexpr uint8_t Filler = 0;

// LZW codes, least significant bit first, into a byte string.
class BitWriter {
 public:
  void Put(int code, int width) {
    acc_ |= static_cast<uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  void Flush() {
    if (count_ > 0) bytes.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    count_ = 0;
  }
  std::vector<uint8_t> bytes;

 private:
  uint32_t acc_ = 0;
  int count_ = 0;
};

// The decoder reads each code with the smallest width whose range holds the next free
// code as the encoder sees it (it creates its entries one code later), capped at 12.
int WidthFor(int nextFree) {
  int width = MinimumCodeSize + 1;
  while (width < 12 && (1 << width) < nextFree) ++width;
  return width;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& pixels) {
  const int clearCode = 1 << MinimumCodeSize;
  const int endCode = clearCode + 1;
  const int firstFree = clearCode + 2;
  // child[prefix * 256 + pixel] = code of that string, 0 when not in the dictionary.
  std::vector<uint16_t> child(static_cast<size_t>(MaxCode + 1) * 256, 0);
  BitWriter out;
  int nextFree = firstFree;
  out.Put(clearCode, WidthFor(nextFree));
  int current = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    uint8_t pixel = pixels[i];
    uint16_t& slot = child[static_cast<size_t>(current) * 256 + pixel];
    if (slot != 0) {
      current = slot;
      continue;
    }
    out.Put(current, WidthFor(nextFree));
    slot = static_cast<uint16_t>(nextFree++);
    if (nextFree > MaxCode) {
      // Dictionary full: start afresh rather than keep coding with a stale table.
      out.Put(clearCode, WidthFor(nextFree));
      std::fill(child.begin(), child.end(), 0);
      nextFree = firstFree;
    }
    current = pixel;
  }
  out.Put(current, WidthFor(nextFree));
  out.Put(endCode, WidthFor(nextFree + 1));
  out.Flush();
  return out.bytes;
}

void Word(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picture_encode <indices.raw> <picture.out>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (pixels.size() != static_cast<size_t>(Width * Height)) {
    std::fprintf(stderr, "picture_encode: %s holds %zu bytes, not %d palette indices\n", argv[1],
                 pixels.size(), Width * Height);
    return 1;
  }

  std::vector<uint8_t> file(PictureMagic, PictureMagic + std::strlen(PictureMagic));
  Word(file, Width);
  Word(file, Height);
  file.push_back(0xD7);  // palette present, 8-bit resolution, 256 entries
  file.push_back(0);     // background
  file.push_back(0);     // aspect
  for (const StoredColour& c : TitlePalette()) file.insert(file.end(), c.begin(), c.end());
  file.push_back(0x2C);
  Word(file, 0);
  Word(file, 0);
  Word(file, Width);
  Word(file, Height);
  file.push_back(0);  // not interlaced, no local palette
  file.push_back(MinimumCodeSize);
  std::vector<uint8_t> data = Compress(pixels);
  for (size_t at = 0; at < data.size(); at += 255) {
    size_t length = std::min<size_t>(255, data.size() - at);
    file.push_back(static_cast<uint8_t>(length));
    file.insert(file.end(), data.begin() + static_cast<long>(at),
                data.begin() + static_cast<long>(at + length));
  }
  file.push_back(0);     // block terminator
  file.push_back(0x3B);  // trailer

  if (file.size() > PictureSize) {
    std::fprintf(stderr,
                 "picture_encode: the title picture encodes to %zu bytes, %zu more than the "
                 "%zu bytes the program file reserves for it; simplify the picture\n",
                 file.size(), file.size() - PictureSize, size_t{PictureSize});
    return 1;
  }
  std::printf("picture_encode: %zu bytes of %zu used\n", file.size(), size_t{PictureSize});
  file.resize(PictureSize, Filler);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "picture_encode: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
