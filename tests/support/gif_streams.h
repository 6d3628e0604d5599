// GIF streams made and read by the system's reference GIF library, to check the
// title picture decoder against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifPicture {
  std::string name;
  int width = 0, height = 0;
  int left = 0, top = 0;
  int paletteBits = 8;          // the palette has 2^paletteBits entries
  std::vector<uint8_t> palette; // 3 bytes per entry
  std::vector<uint8_t> pixels;  // width * height indices, row by row
};

// A complete GIF87a file of one image; throws std::runtime_error on failure.
std::vector<uint8_t> GiflibEncode(const GifPicture& picture);
// Decodes the first image of a GIF file whatever its 6-byte magic says.
GifPicture GiflibDecode(std::vector<uint8_t> bytes);

// The cross-check pictures: random pictures for every palette size from 2 to 256,
// noise that fills the dictionary many times, flat and striped areas, offsets.
std::vector<GifPicture> SampleGifPictures();

// The same bytes with their first six replaced by magic.
std::vector<uint8_t> WithMagic(std::vector<uint8_t> bytes, const char* magic);
