/*
 * Builds test GIFs with giflib and decodes them again, entirely in memory. GiflibEncode and
 * GiflibDecode plug WriteToVector and ReadFromVector into giflib, which hands them back their
 * vector or Reader through UserData. SampleGifPictures makes its pictures with Make and fixed
 * random seeds, so each run checks the same pixels.
 */
#include "support/gif_streams.h"

#include <gif_lib.h>

#include <cstring>
#include <random>
#include <stdexcept>

namespace {
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A read position over bytes it does not own; the vector must stay alive and unchanged while
// giflib reads.
struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at;
};
int ReadFromVector(GifFileType* gif, GifByteType* data, int length) {
  auto* in = static_cast<Reader*>(gif->UserData);
  // Near the end fewer bytes than asked are returned, and 0 once nothing is left, which giflib
  // takes as a failed read.
  size_t n = std::min<size_t>(static_cast<size_t>(length), in->bytes->size() - in->at);
  std::memcpy(data, in->bytes->data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

// Gives a picture with a random palette and pixels all 0, for the caller to fill. The seed comes
// from size and depth, so 320 by 200 at 8 bits is seeded with 2540288.
GifPicture Make(std::string name, int width, int height, int bits) {
  GifPicture p;
  p.name = std::move(name);
  p.width = width;
  p.height = height;
  p.paletteBits = bits;
  std::mt19937 rng(static_cast<uint32_t>(width * 7919 + height * 31 + bits));
  // Three bytes for each of 2^bits entries: 6 for 1 bit, 768 for 8.
  p.palette.resize(3u << bits);
  for (uint8_t& c : p.palette) c = static_cast<uint8_t>(rng());
  p.pixels.resize(static_cast<size_t>(width) * height);
  return p;
}
}  // namespace

std::vector<uint8_t> GiflibEncode(const GifPicture& picture) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(gif, false);
  const int entries = 1 << picture.paletteBits;
  ColorMapObject* map = GifMakeMapObject(entries, nullptr);
  for (int i = 0; i < entries; ++i)
    map->Colors[i] = {picture.palette[3 * i], picture.palette[3 * i + 1], picture.palette[3 * i + 2]};
  // The screen is made just large enough for the placed image: 97 by 61 at (150, 100) gives 247 by
  // 161.
  bool ok = EGifPutScreenDesc(gif, picture.left + picture.width, picture.top + picture.height, 8, 0,
                              map) == GIF_OK &&
            EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height, false,
                             nullptr) == GIF_OK;
  GifFreeMapObject(map);
  // EGifPutLine takes a non-const pointer, so rows go through a copy and the caller's picture
  // stays untouched.
  std::vector<GifPixelType> row(static_cast<size_t>(picture.width) + 1);
  for (int y = 0; ok && y < picture.height; ++y) {
    std::memcpy(row.data(), picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                static_cast<size_t>(picture.width));
    ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
  }
  // Closing comes first in the condition, so the encoder is released even when a row failed. It
  // also writes the end of the file, so out is not complete before it.
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("giflib encoding failed");
  return out;
}

GifPicture GiflibDecode(std::vector<uint8_t> bytes) {
  // giflib checks the signature, so a file with another magic gets a plain one first; bytes is a
  // copy, and the caller's data keeps its own.
  bytes = WithMagic(std::move(bytes), "GIF87a");
  Reader reader{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromVector, &error);
  if (gif == nullptr) throw std::runtime_error("DGifOpen failed");
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    throw std::runtime_error("DGifSlurp failed");
  }
  GifPicture p;
  const SavedImage& image = gif->SavedImages[0];
  p.width = image.ImageDesc.Width;
  p.height = image.ImageDesc.Height;
  p.left = image.ImageDesc.Left;
  p.top = image.ImageDesc.Top;
  // Pixels and palette are copied out here because closing the file frees giflib's own.
  p.pixels.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(p.width) * p.height);
  // Without a screen colour map the palette stays empty and paletteBits keeps its default of 8.
  if (const ColorMapObject* map = gif->SColorMap) {
    p.paletteBits = map->BitsPerPixel;
    for (int i = 0; i < map->ColorCount; ++i)
      p.palette.insert(p.palette.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  DGifCloseFile(gif, &error);
  return p;
}

// Shorter input has just the bytes it has replaced; magic must hold at least as many characters as
// are copied.
std::vector<uint8_t> WithMagic(std::vector<uint8_t> bytes, const char* magic) {
  for (size_t i = 0; i < 6 && i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(magic[i]);
  return bytes;
}

std::vector<GifPicture> SampleGifPictures() {
  std::vector<GifPicture> pictures;
  // Random pictures for every palette size: long runs of short strings, many clears.
  for (int bits = 1; bits <= 8; ++bits) {
    GifPicture p = Make("random " + std::to_string(1 << bits) + " colours", 320, 200, bits);
    std::mt19937 rng(static_cast<uint32_t>(bits));
    for (uint8_t& px : p.pixels) px = static_cast<uint8_t>(rng() & ((1u << bits) - 1));
    pictures.push_back(std::move(p));
  }
  {  // Smooth areas with noise: long strings, deep code chains.
    GifPicture p = Make("bands and speckles", 320, 200, 8);
    std::mt19937 rng(7);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        p.pixels[y * 320 + x] = static_cast<uint8_t>(rng() % 50 == 0 ? rng() : (x / 40 + y / 25) * 9);
    pictures.push_back(std::move(p));
  }
  {  // One colour: the longest strings a 64,000-pixel picture can make.
    GifPicture p = Make("flat", 320, 200, 4);
    std::fill(p.pixels.begin(), p.pixels.end(), 3);
    pictures.push_back(std::move(p));
  }
  {  // Narrower than the destination's rows, placed away from the corner.
    GifPicture p = Make("offset window", 97, 61, 8);
    p.left = 150;
    p.top = 100;
    std::mt19937 rng(11);
    // The pixels start at 0 and about five in six keep it.
    for (uint8_t& px : p.pixels) px = static_cast<uint8_t>(rng() % 6 ? px : rng());
    pictures.push_back(std::move(p));
  }
  {  // Full rows starting further down.
    GifPicture p = Make("full rows from row 150", 320, 50, 5);
    p.top = 150;
    // Runs of 7 equal pixels; 320 is no multiple of 7, so the stripes shift from row to row.
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>((i / 7) % 32);
    pictures.push_back(std::move(p));
  }
  return pictures;
}
