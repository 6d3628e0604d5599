// Writes the Windows icon file of the program: the program's icon picture in each size of
// ProgramIconSizes, the small ones as 32-bit bitmaps, 256 pixels as PNG (as Windows
// expects for that size, and a fraction of the bitmap's size). The web page's icons are
// single PNGs: the icon alone, or for launchers that cut their own shape ("maskable") the
// icon inside the middle circle of 80 % over a background colour given as RRGGBB.
//   icon_encode <icon.ico>
//   icon_encode --png SIZE <icon.png>
//   icon_encode --maskable SIZE RRGGBB <icon.png>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "screen/program_icon.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Put32BigEndian(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// Deflate with the fixed codes, and matches at the distance of one pixel or one row only:
// enough for an enlarged sprite, whose rows are runs and repeats of the row above.
class FixedDeflate {
 public:
  explicit FixedDeflate(Bytes& out) : out_(out) {}

  void Compress(const Bytes& data, size_t rowBytes) {
    Bits(1, 1);  // the last block
    Bits(1, 2);  // fixed codes
    size_t i = 0;
    while (i < data.size()) {
      size_t bestLength = 0, bestDistance = 0;
      for (const size_t distance : {size_t{4}, rowBytes}) {
        if (distance > i) continue;
        size_t length = 0;
        while (length < MaxMatch && i + length < data.size() && data[i + length] == data[i + length - distance])
          ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
      if (bestLength >= 3) {
        Match(bestLength, bestDistance);
        i += bestLength;
      } else {
        Symbol(data[i++]);
      }
    }
    Symbol(256);  // end of block
    if (used_ > 0) out_.push_back(static_cast<uint8_t>(pending_));
  }

 private:
  static constexpr size_t MaxMatch = 258;

  void Bits(uint32_t value, int count) {
    for (int k = 0; k < count; ++k) {
      pending_ |= ((value >> k) & 1) << used_;
      if (++used_ == 8) {
        out_.push_back(static_cast<uint8_t>(pending_));
        pending_ = 0;
        used_ = 0;
      }
    }
  }
  // Huffman codes go out from their most significant bit.
  void Code(uint32_t code, int length) {
    for (int k = length - 1; k >= 0; --k) Bits((code >> k) & 1, 1);
  }
  void Symbol(uint32_t s) {
    if (s < 144) Code(0x30 + s, 8);
    else if (s < 256) Code(0x190 + s - 144, 9);
    else if (s < 280) Code(s - 256, 7);
    else Code(0xC0 + s - 280, 8);
  }
  void Match(size_t length, size_t distance) {
    static constexpr uint16_t LengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t LengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint16_t DistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                                33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr uint8_t DistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    int l = 28;
    while (LengthBase[l] > length) --l;
    Symbol(257 + static_cast<uint32_t>(l));
    Bits(static_cast<uint32_t>(length - LengthBase[l]), LengthExtra[l]);
    int d = 29;
    while (DistanceBase[d] > distance) --d;
    Code(static_cast<uint32_t>(d), 5);
    Bits(static_cast<uint32_t>(distance - DistanceBase[d]), DistanceExtra[d]);
  }

  Bytes& out_;
  uint32_t pending_ = 0;
  int used_ = 0;
};

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

uint32_t Adler32(const Bytes& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t v : data) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32BigEndian(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32BigEndian(png, Crc32(png.data() + start, png.size() - start));
}

// An RGBA PNG, every row without filter.
Bytes Png(const std::vector<uint32_t>& argb, int size) {
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < size; ++x) {
      const uint32_t p = argb[static_cast<size_t>(y * size + x)];
      for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<uint8_t>(p >> shift));
    }
  }
  Bytes zlib = {0x78, 0x01};
  FixedDeflate(zlib).Compress(raw, static_cast<size_t>(size) * 4 + 1);
  Put32BigEndian(zlib, Adler32(raw));

  Bytes header;
  Put32BigEndian(header, static_cast<uint32_t>(size));
  Put32BigEndian(header, static_cast<uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no filter choice, no interlace
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

// A 32-bit bitmap with its transparency mask, both bottom row first.
Bytes Bitmap(const std::vector<uint32_t>& argb, int size) {
  const size_t maskRow = static_cast<size_t>((size + 31) / 32 * 4);
  Bytes b;
  Put32(b, 40);  // BITMAPINFOHEADER
  Put32(b, static_cast<uint32_t>(size));
  Put32(b, static_cast<uint32_t>(size * 2));  // the colours and the mask
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(size * size * 4 + maskRow * static_cast<size_t>(size)));
  for (int k = 0; k < 4; ++k) Put32(b, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) Put32(b, argb[static_cast<size_t>(y * size + x)]);
  for (int y = size - 1; y >= 0; --y) {
    Bytes row(maskRow, 0);
    for (int x = 0; x < size; ++x)
      if ((argb[static_cast<size_t>(y * size + x)] >> 24) == 0) row[static_cast<size_t>(x / 8)] |= 0x80 >> (x % 8);
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

bool WriteFile(const char* path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "icon_encode: cannot write %s\n", path);
  return static_cast<bool>(out);
}

// The icon centred on an opaque background, small enough that its corners stay inside
// the circle of 40 % of size around the middle: a square of 9/16 of the size.
std::vector<uint32_t> Maskable(int size, uint32_t background) {
  const int inner = size * 9 / 16, offset = (size - inner) / 2;
  const std::vector<uint32_t> icon = ProgramIconPixels(inner);
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), 0xFF000000u | background);
  for (int y = 0; y < inner; ++y)
    for (int x = 0; x < inner; ++x) {
      const uint32_t p = icon[static_cast<size_t>(y * inner + x)];
      if ((p >> 24) != 0) pixels[static_cast<size_t>((y + offset) * size + x + offset)] = p;
    }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int size = argc > 3 ? std::atoi(argv[2]) : 0;
  if (mode == "--png" && argc == 4 && size >= 16 && size <= 1024)
    return WriteFile(argv[3], Png(ProgramIconPixels(size), size)) ? 0 : 1;
  char* end = nullptr;
  const unsigned long colour = argc == 5 ? std::strtoul(argv[3], &end, 16) : 0;
  if (mode == "--maskable" && argc == 5 && size >= 16 && size <= 1024 && end && *end == '\0' &&
      std::strlen(argv[3]) == 6)
    return WriteFile(argv[4], Png(Maskable(size, static_cast<uint32_t>(colour)), size)) ? 0 : 1;
  if (argc != 2 || mode.rfind("--", 0) == 0) {
    std::fprintf(stderr,
                 "usage: icon_encode <icon.ico> | --png SIZE <icon.png> | --maskable SIZE RRGGBB <icon.png>\n");
    return 2;
  }
  std::vector<Bytes> images;
  for (int size : ProgramIconSizes) {
    const std::vector<uint32_t> pixels = ProgramIconPixels(size);
    images.push_back(size >= 256 ? Png(pixels, size) : Bitmap(pixels, size));
  }
  Bytes ico;
  Put16(ico, 0);
  Put16(ico, 1);  // an icon
  Put16(ico, static_cast<uint32_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int size = ProgramIconSizes[i];
    ico.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));  // 0 stands for 256
    ico.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    Put16(ico, 1);   // planes
    Put16(ico, 32);  // bits per pixel
    Put32(ico, static_cast<uint32_t>(images[i].size()));
    Put32(ico, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) ico.insert(ico.end(), image.begin(), image.end());

  return WriteFile(argv[1], ico) ? 0 : 1;
}
