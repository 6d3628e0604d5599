// Writes the seed inputs of the picture fuzz target: the built title picture and the
// reference library's streams under the program's magic.
//   picture_fuzz_seeds <directory> <title picture>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/gif_streams.h"

namespace {
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picture_fuzz_seeds <directory> <title picture>\n");
    return 2;
  }
  std::string dir = argv[1];
  std::ifstream title(argv[2], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(title)), std::istreambuf_iterator<char>());
  bool ok = !bytes.empty() && Write(dir + "/title", bytes);
  int n = 0;
  for (GifPicture& p : SampleGifPictures())
    ok = ok && Write(dir + "/stream" + std::to_string(n++), WithMagic(GiflibEncode(p), "ORBGIF"));
  // Small pictures keep the mutations quick.
  for (int bits = 1; bits <= 8; bits += 7) {
    GifPicture p;
    p.width = 13;
    p.height = 11;
    p.paletteBits = bits;
    p.palette.resize(3u << bits, 200);
    for (int i = 0; i < 13 * 11; ++i) p.pixels.push_back(static_cast<uint8_t>((i * i) & ((1 << bits) - 1)));
    ok = ok && Write(dir + "/small" + std::to_string(bits), WithMagic(GiflibEncode(p), "ORBGIF"));
  }
  if (!ok) {
    std::fprintf(stderr, "picture_fuzz_seeds: cannot write the seeds into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
