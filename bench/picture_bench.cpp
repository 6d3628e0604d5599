// The title picture decoder against the reference GIF library, on the same file.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/null_platform.h"
#include "screen/picture.h"
#include "store/program_layout.h"

namespace {
// Takes the palette writes and nothing else.
class QuietPlatform final : public NullPlatform {
 public:
  uint8_t palette[256][3];
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override {
    palette[index][0] = red;
    palette[index][1] = green;
    palette[index][2] = blue;
  }
};
// CheckSameResult installs this backend and leaves it installed for the timed loads, so it has to
// outlive every benchmark run.
QuietPlatform Quiet;

// The built title picture under the GIF magic, so that both decoders read one file.
const std::string& PictureFile() {
  // The lambda runs once, on the first call, and later calls return the stored path.
  // CheckSameResult makes that first call, which keeps writing the temporary file out of the timed
  // loops.
  static const std::string path = [] {
    std::ifstream in(std::string(VARNOK_BINARY_DIR) + "/title.orb", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file reads as zero bytes and ends here too.
    if (bytes.size() != PictureSize) {
      std::fprintf(stderr, "picture_bench: build the title picture first\n");
      std::exit(1);
    }
    // Only the six signature bytes change; giflib refuses a file that does not start with a GIF
    // signature.
    std::memcpy(bytes.data(), "GIF87a", 6);
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnok-bench-title.gif";
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }();
  return path;
}

void LoadWithPictureLoader(uint8_t* destination) {
  LoadPicture(PictureFile().c_str(), "GIF87a", destination, 320, true, 0);
}

// Opening, decoding, copying and closing all fall inside the timing. The raster belongs to gif, so
// it must be copied out before DGifCloseFile frees it.
void LoadWithGiflib(uint8_t* destination) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(PictureFile().c_str(), &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) std::abort();
  std::memcpy(destination, gif->SavedImages[0].RasterBits, 64000);
  DGifCloseFile(gif, &error);
}

// Both must give the same pixels before their speed means anything.
void CheckSameResult() {
  static bool checked = false;
  if (checked) return;
  SetPlatformBackend(&Quiet);
  // The fills differ on purpose: a pixel that neither decoder writes stays 1 in one buffer and 2
  // in the other, so the comparison fails.
  std::vector<uint8_t> a(64000, 1), b(64000, 2);
  LoadWithPictureLoader(a.data());
  LoadWithGiflib(b.data());
  if (a != b) {
    std::fprintf(stderr, "picture_bench: the decoders disagree\n");
    std::exit(1);
  }
  // The library may call a benchmark function several times while it settles the iteration count;
  // the flag limits the comparison to one run per process.
  checked = true;
}

void BM_LoadPicture(benchmark::State& state) {
  CheckSameResult();
  std::vector<uint8_t> destination(64000);
  for (auto _ : state) {
    LoadWithPictureLoader(destination.data());
    benchmark::DoNotOptimize(destination.data());
  }
  // Throughput counts bytes of the picture file, not the 64000 decoded pixels; BM_Giflib uses the
  // same measure, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PictureSize);
}
BENCHMARK(BM_LoadPicture);

void BM_Giflib(benchmark::State& state) {
  CheckSameResult();
  std::vector<uint8_t> destination(64000);
  for (auto _ : state) {
    LoadWithGiflib(destination.data());
    benchmark::DoNotOptimize(destination.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PictureSize);
}
BENCHMARK(BM_Giflib);
}  // namespace
