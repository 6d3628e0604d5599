// libFuzzer target for the title picture decoder: any file content, decoded into an
// exactly sized destination, must end without a sanitizer report, a hang or a leaked
// descriptor, and give exactly what a plain bit-by-bit decoder of the same rules gives.
// The runtime error report is turned into an exception here so that a header cut short
// ends one input instead of the whole run.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screen/picture.h"
#include "base/runtime_error.h"

namespace {
// Carries a report out of the loader. Code 100 is the one a short header must give; -1 stands for
// the errno reports, which fail the run.
struct ReportedError {
  int code;
};
int PaletteWrites = 0;
uint8_t Palette[256][3];

// The loader's rules in their plainest form: one bit at a time, one pixel at a time.
struct Plain {
  // ShortHeader must match a runtime error report. Refused returns without one and leaves the
  // pixels at their fill, though palette entries may already have been set.
  enum Outcome { ShortHeader, Refused, Decoded } outcome = Decoded;
  int paletteWrites = 0;
  std::vector<uint8_t> pixels;
};

// The order of the checks is part of the result: five bytes of a wrong magic are a short header,
// six are a refusal.
Plain PlainDecode(const uint8_t* data, size_t size, uint16_t rowLength, bool setPalette,
                  uint8_t fill) {
  Plain r;
  r.pixels.assign(64000, fill);
  size_t at = 0;
  auto need = [&](size_t n) { return at + n <= size; };
  if (!need(6)) return r.outcome = Plain::ShortHeader, r;
  if (std::memcmp(data, "ORBGIF", 6) != 0) return r.outcome = Plain::Refused, r;
  if (!need(13)) return r.outcome = Plain::ShortHeader, r;
  const int entries = 2 << (data[10] & 7);
  if (data[12] != 0) return r.outcome = Plain::Refused, r;
  at = 13;
  for (int i = 0; i < entries; ++i, at += 3) {
    if (!need(3)) return r.outcome = Plain::ShortHeader, r;
    if (setPalette) ++r.paletteWrites;
  }
  if (!need(1)) return r.outcome = Plain::ShortHeader, r;
  if (data[at++] != 0x2C) return r.outcome = Plain::Refused, r;
  if (!need(9)) return r.outcome = Plain::ShortHeader, r;
  // 64 bits because row * rowLength can pass the range of int: 65535 * 65535 is about 4.29
  // billion.
  const int64_t left = data[at] | data[at + 1] << 8, top = data[at + 2] | data[at + 3] << 8;
  const int64_t width = data[at + 4] | data[at + 5] << 8;
  if (data[at + 8] & 0xC0) return r.outcome = Plain::Refused, r;
  at += 9;
  if (!need(2)) return r.outcome = Plain::ShortHeader, r;
  const int k = data[at];
  int blockLeft = data[at + 1];
  at += 2;
  // Codes start k + 1 bits wide, so 11 is the largest k that fits 12-bit codes and the 4096 table
  // entries.
  if (k > 11) return r.outcome = Plain::Refused, r;

  int byte = 0, bitsUsed = 8;
  bool ended = false;
  // Starting with bitsUsed at 8 forces a byte to be fetched first. Blocks of length zero are
  // skipped, not taken as the end; only running out of bytes sets ended.
  auto bit = [&]() -> int {
    if (bitsUsed == 8) {
      while (blockLeft == 0 && at < size) blockLeft = data[at++];
      if (blockLeft == 0 || at >= size) return ended = true, 0;
      byte = data[at++];
      --blockLeft;
      bitsUsed = 0;
    }
    return byte >> bitsUsed++ & 1;
  };
  // The first bit read is the lowest: at width 3 the byte 0x8C gives 4, then 1. A code cut off by
  // the end of the data is dropped whole.
  auto code = [&](int width) {
    int c = 0;
    for (int i = 0; i < width && !ended; ++i) c |= bit() << i;
    return ended ? -1 : c;
  };
  int64_t column = left, row = top;
  // A width of 0 puts last before left, so each pixel starts a new row, just as with width 1.
  const int64_t last = left + width - 1;
  auto store = [&](int pixel) {
    int64_t offset = row * rowLength + column;
    // Pixels past the end are dropped, but column and row still advance so that later ones keep
    // their places.
    if (offset < 64000) r.pixels[offset] = static_cast<uint8_t>(pixel);
    if (++column > last) column = left, ++row;
  };
  auto full = [&] { return row * rowLength + left >= 64000; };

  // mask comes from the palette size and clear from k; the file sets them independently, so a code
  // below clear can still exceed mask.
  const int mask = entries - 1, clear = 1 << k, end = clear + 1, firstFree = clear + 2;
  int w = k + 1, limit = 1 << w, next = firstFree, previous = 0, previousFirst = 0;
  std::vector<int> prefix(4096, 0), suffix(4096, 0), stack;
  while (!full()) {
    int c = code(w);
    if (c < 0 || c == end) break;
    if (c == clear) {
      // Repeated clears collapse into one. The code after them is read at the reset width, stores
      // one pixel and adds no table entry.
      do {
        w = k + 1, limit = 1 << w, next = firstFree;
        c = code(w);
      } while (c == clear);
      if (c < 0 || c == end) break;
      previous = c;
      previousFirst = c & mask;
      store(previousFirst);
      continue;
    }
    stack.clear();
    int working = c;
    // A code not yet in the table means the previous string plus its own first pixel. With k = 8
    // and 256 colours, 256, 65, 258 stores 65 and then 65, 65.
    if (c >= next) stack.push_back(previousFirst), working = previous;
    bool circular = false;
    while (working > mask && !circular) {
      stack.push_back(suffix[working]);
      working = prefix[working];
      // previous may be a code beyond next, so an entry can become its own prefix. A chain without
      // a circle cannot push more than 4096 values.
      circular = stack.size() > 4096;
    }
    if (circular) break;
    int first = working & mask;
    stack.push_back(first);
    while (!stack.empty()) store(stack.back()), stack.pop_back();
    // Added only after the string is out, as c may be this very entry. A full table stays as it is
    // until a clear.
    if (next <= 4095) prefix[next] = previous, suffix[next] = first, ++next;
    // With k = 8, adding entry 511 makes next 512 and the following code 10 bits wide. Growth
    // stops at 12.
    if (w < 12 && next >= limit) ++w, limit <<= 1;
    previous = c;
    previousFirst = first;
  }
  return r;
}
}  // namespace

void RuntimeError(int code, const char*, const std::string&) { throw ReportedError{code}; }
void RuntimeError(int code, const char*) { throw ReportedError{code}; }
void RuntimeErrorFromErrno(const char*, const char*, const std::string&) { throw ReportedError{-1}; }
void WriteErrorFromErrno(const char*, const char*, const std::string&) { throw ReportedError{-1}; }
// The file layer's error words and codes, which its replacement primitives give: the loader
// never replaces a file.
std::string ErrorWords(int) { return {}; }
int DosErrorCode(int) { return -1; }
int DosWriteErrorCode(int) { return -1; }
void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // The loader has to bring components down to six bits before it calls this.
  if (red > 63 || green > 63 || blue > 63) std::abort();
  Palette[index][0] = red;
  Palette[index][1] = green;
  Palette[index][2] = blue;
  ++PaletteWrites;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One memory file serves all inputs. Truncating it first removes the tail of a longer input
  // before, and opening it through the path starts reading at offset 0.
  static const int file = memfd_create("picture", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(file);
  if (file < 0 || ftruncate(file, 0) != 0 ||
      pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();

  // Row lengths that place the picture in every way: as stored, clipped, wrapped, piled.
  static const uint16_t rowLengths[] = {320, 0, 1, 200, 333, 65535};
  const uint16_t rowLength = rowLengths[size % 6];
  for (int pass = 0; pass < 2; ++pass) {
    const uint16_t rows = pass == 0 ? 320 : rowLength;
    const bool setPalette = pass == 0;
    // The fill differs between the passes, so pixels the decoder should leave alone are compared
    // too.
    const uint8_t fill = static_cast<uint8_t>(size * 37 + pass);
    Plain plain = PlainDecode(data, size, rows, setPalette, fill);
    auto destination = std::make_unique<uint8_t[]>(64000);
    std::memset(destination.get(), fill, 64000);
    PaletteWrites = 0;
    // The decoder's descriptor will be the lowest free one.
    int expected = open("/dev/null", O_RDONLY);
    close(expected);
    bool reported = false;
    try {
      LoadPicture(path.c_str(), "ORBGIF", destination.get(), rows, setPalette, 0);
    } catch (const ReportedError& e) {
      // The exception leaves the loader before it closes its file, so without this each short
      // header would use up a descriptor.
      close(expected);  // the real report ends the process
      if (e.code != 100) std::abort();
      reported = true;
    }
    if (reported != (plain.outcome == Plain::ShortHeader)) {
      std::fprintf(stderr, "short header: reported %d, expected %d\n", reported, !reported);
      std::abort();
    }
    if (reported) continue;
    if (fcntl(expected, F_GETFD) != -1) {
      std::fprintf(stderr, "the picture file was left open\n");
      std::abort();
    }
    if (PaletteWrites != plain.paletteWrites) {
      std::fprintf(stderr, "%d palette writes, expected %d\n", PaletteWrites, plain.paletteWrites);
      std::abort();
    }
    if (std::memcmp(destination.get(), plain.pixels.data(), 64000) != 0) {
      for (int i = 0; i < 64000; ++i)
        if (destination[i] != plain.pixels[i]) {
          std::fprintf(stderr, "pixel %d is %d, expected %d (rows of %d)\n", i, destination[i],
                       plain.pixels[i], rows);
          break;
        }
      std::abort();
    }
  }
  return 0;
}
