#include "screen/picture.h"

#include <cstring>
#include <string>

#include "base/files.h"
#include "base/runtime_error.h"
#include "platform/platform.h"

namespace {
constexpr const char* Place = "LoadPicture";
constexpr int64_t DestinationSize = FrameSize;  // 64000
constexpr int ChunkSize = 1024;
constexpr int MaxCode = 4095;
constexpr int MaxWidth = 12;
constexpr int MaxMinimumCodeSize = 11;  // a larger one leaves no room in a 12-bit dictionary
// Longest chain without a cycle: every table code once, its first pixel and the repeated
// pixel of a code that names the next free one. A longer chain is circular.
constexpr int StackSize = MaxCode + 3;

struct CodeEntry {
  uint16_t prefix;
  uint16_t pixel;
};

// Decoder state of one call.
struct Decoder {
  // The file being read and the offset of its next read.
  InputFile file;
  uint64_t readAt = 0;
  // Bit reader over the sub-blocks.
  uint8_t chunk[ChunkSize];
  int chunkFill;
  int chunkPos;
  int blockLeft;  // data bytes not yet taken from the current sub-block
  uint64_t bits;
  int bitCount;
  // Output position.
  uint8_t* destination;
  int64_t rowLength;
  int64_t left;
  int64_t lastColumn;
  int64_t column;
  int64_t row;
  bool full;  // no later pixel can land inside the destination
  bool linear;       // image rows are destination rows: pixels follow one another
  int64_t position;  // next destination offset while linear
  CodeEntry table[MaxCode + 1];
  int32_t copyOffset[MaxCode + 1];
  uint16_t copyLength[MaxCode + 1];  // 0: walk the chain
  uint8_t stack[StackSize];
};

// Reads on from the position: up to size bytes, fewer only where the file ends.
int ReadOn(Decoder& d, uint8_t* buffer, int size) {
  const size_t got = ReadInput(d.file, buffer, static_cast<size_t>(size), d.readAt);
  d.readAt += got;
  return static_cast<int>(got);
}

// Header reads are exact: a file that ends inside them is a disk read error.
void ReadHeader(Decoder& d, uint8_t* buffer, int size) {
  ReadInputExactly(d.file, buffer, static_cast<size_t>(size), d.readAt);
  d.readAt += static_cast<uint64_t>(size);
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool RefillChunk(Decoder& d) {
  const int n = ReadOn(d, d.chunk, ChunkSize);
  if (n <= 0) return false;  // the data ends here
  d.chunkFill = n;
  d.chunkPos = 0;
  return true;
}

// Next data byte of the sub-block stream, length bytes skipped; -1 when the file ends.
int NextDataByte(Decoder& d) {
  while (d.blockLeft == 0) {
    if (d.chunkPos == d.chunkFill && !RefillChunk(d)) return -1;
    d.blockLeft = d.chunk[d.chunkPos++];
  }
  if (d.chunkPos == d.chunkFill && !RefillChunk(d)) return -1;
  --d.blockLeft;
  return d.chunk[d.chunkPos++];
}

// Codes are packed least significant bit first; -1 when the data runs out mid-code.
inline int ReadCode(Decoder& d, int width) {
  while (d.bitCount < width) {
    // Take whole runs of the current sub-block while they are in the chunk.
    int run = d.chunkFill - d.chunkPos;
    if (run > d.blockLeft) run = d.blockLeft;
    if (run >= 2) {
      int take = (64 - d.bitCount) / 8;
      if (take > run) take = run;
      for (int i = 0; i < take; ++i) {
        d.bits |= static_cast<uint64_t>(d.chunk[d.chunkPos++]) << d.bitCount;
        d.bitCount += 8;
      }
      d.blockLeft -= take;
      continue;
    }
    int byte = NextDataByte(d);
    if (byte < 0) return -1;
    d.bits |= static_cast<uint64_t>(byte) << d.bitCount;
    d.bitCount += 8;
  }
  int code = static_cast<int>(d.bits & ((1u << width) - 1));
  d.bits >>= width;
  d.bitCount -= width;
  return code;
}

// Stores count pixels at the output position, row by row inside the image's columns;
// whatever falls outside the destination is dropped.
void StorePixels(Decoder& d, const uint8_t* pixels, int count) {
  while (count > 0 && !d.full) {
    // An image of width 0 still stores one pixel per row at its left column.
    int64_t span = d.column > d.lastColumn ? 1 : d.lastColumn - d.column + 1;
    if (span > count) span = count;
    int64_t offset = d.row * d.rowLength + d.column;
    if (offset < DestinationSize) {
      int64_t inside = offset + span > DestinationSize ? DestinationSize - offset : span;
      std::memcpy(d.destination + offset, pixels, static_cast<size_t>(inside));
    }
    pixels += span;
    count -= static_cast<int>(span);
    d.column += span;
    if (d.column > d.lastColumn) {
      d.column = d.left;
      ++d.row;
      if (d.row * d.rowLength + d.left >= DestinationSize) d.full = true;
    }
  }
}

// Stores a run at the output position. When the image rows are the destination rows
// (d.linear) the pixels simply follow one another from d.position.
inline void StoreRun(Decoder& d, const uint8_t* pixels, int count) {
  if (d.linear) {
    int64_t room = DestinationSize - d.position;
    int64_t n = count < room ? count : room;
    if (n <= 8) {
      for (int64_t i = 0; i < n; ++i) d.destination[d.position + i] = pixels[i];
    } else {
      std::memmove(d.destination + d.position, pixels, static_cast<size_t>(n));
    }
    d.position += count;
    d.full = d.position >= DestinationSize;
  } else {
    StorePixels(d, pixels, count);
  }
}

// Where the decoding stands between two codes.
struct LzwState {
  int clearCode, endCode, firstFree, initialWidth, pixelMask;
  int width, limit, nextFree;
  int previous = 0;
  int previousFirst = 0;
  // The previous code's pixels: where they start, how many, whether exact.
  int64_t lastOffset = 0;
  int lastLength = 0;
  bool lastExact = false;
};

// After a clear code: the dictionary starts again and the next code is a single pixel.
// False when the data ends there.
bool RestartAfterClear(Decoder& d, LzwState& s) {
  int code;
  do {
    s.width = s.initialWidth;
    s.limit = 1 << s.width;
    s.nextFree = s.firstFree;
    code = ReadCode(d, s.width);
  } while (code == s.clearCode);
  if (code < 0 || code == s.endCode) return false;
  std::memset(d.copyLength, 0, sizeof d.copyLength);
  s.previous = code;
  s.previousFirst = code & s.pixelMask;
  uint8_t pixel = static_cast<uint8_t>(s.previousFirst);
  s.lastOffset = d.position;
  s.lastLength = 1;
  s.lastExact = d.linear && code <= s.pixelMask;
  StoreRun(d, &pixel, 1);
  return true;
}

// While linear, a dictionary string that was stored in full before is copied from the
// destination instead of walking its chain. A stored string counts as such a copy
// ("exact") only while it is sure to equal its chain: built since the last clear code
// from single pixels and other exact strings. Everything else walks the chain.
// Stores the string of code; false on a circular chain (corrupt data).
inline bool StoreString(Decoder& d, const LzwState& s, int code, int& first, int& length, bool& exact) {
  if (d.linear && code > s.pixelMask && code < s.nextFree && d.copyLength[code] != 0) {
    // A string stored before: copy it.
    const uint8_t* from = d.destination + d.copyOffset[code];
    first = *from;
    length = d.copyLength[code];
    exact = true;
    StoreRun(d, from, length);
  } else if (d.linear && code > s.pixelMask && code == s.nextFree && s.lastExact) {
    // The string being defined: the previous one and its own first pixel.
    first = s.previousFirst;
    length = s.lastLength + 1;
    exact = true;
    uint8_t tail = static_cast<uint8_t>(first);
    StoreRun(d, d.destination + s.lastOffset, s.lastLength);
    if (!d.full) StoreRun(d, &tail, 1);
  } else {
    // The string is built backwards from the end of the stack.
    int top = StackSize;
    int working = code;
    if (code >= s.nextFree) {
      d.stack[--top] = static_cast<uint8_t>(s.previousFirst);
      working = s.previous;
    }
    while (working > s.pixelMask) {
      if (top <= 1) return false;
      d.stack[--top] = static_cast<uint8_t>(d.table[working].pixel);
      working = d.table[working].prefix;
    }
    first = working & s.pixelMask;
    d.stack[--top] = static_cast<uint8_t>(first);
    length = StackSize - top;
    exact = d.linear && code <= s.pixelMask && code < s.nextFree;  // a single pixel
    StoreRun(d, d.stack + top, length);
  }
  return true;
}

// The dictionary grows by the previous string and this one's first pixel.
inline void AddString(Decoder& d, LzwState& s, int first) {
  if (s.nextFree <= MaxCode) {
    d.table[s.nextFree].prefix = static_cast<uint16_t>(s.previous);
    d.table[s.nextFree].pixel = static_cast<uint16_t>(first);
    // The new string is the previous one and this first pixel, stored just so.
    d.copyLength[s.nextFree] = s.lastExact ? static_cast<uint16_t>(s.lastLength + 1) : 0;
    d.copyOffset[s.nextFree] = static_cast<int32_t>(s.lastOffset);
    ++s.nextFree;
  }
  if (s.width < MaxWidth && s.nextFree >= s.limit) {
    ++s.width;
    s.limit <<= 1;
  }
}

void DecodePixels(Decoder& d, int minimumCodeSize, int pixelMask) {
  LzwState s;
  s.clearCode = 1 << minimumCodeSize;
  s.endCode = s.clearCode + 1;
  s.firstFree = s.clearCode + 2;
  s.initialWidth = minimumCodeSize + 1;
  s.pixelMask = pixelMask;
  s.width = s.initialWidth;
  s.limit = 1 << s.width;
  s.nextFree = s.firstFree;

  while (!d.full) {
    const int code = ReadCode(d, s.width);
    if (code < 0 || code == s.endCode) return;
    if (code == s.clearCode) {
      if (!RestartAfterClear(d, s)) return;
      continue;
    }
    const int64_t offset = d.position;
    int first, length;
    bool exact;
    if (!StoreString(d, s, code, first, length, exact)) return;
    AddString(d, s, first);
    s.previous = code;
    s.previousFirst = first;
    s.lastOffset = offset;
    s.lastLength = length;
    s.lastExact = exact;
  }
}
}  // namespace

void LoadPicture(const char* fileName, const char* magic, uint8_t* destination,
                 uint16_t rowLength, bool setPalette, uint32_t fileOffset) {
  Decoder d;
  if (!TryOpenInput(d.file, fileName, Place)) return;
  d.readAt = fileOffset;

  uint8_t header[13];
  ReadHeader(d, header, 6);
  char expected[6] = {};
  for (int i = 0; i < 6 && magic[i] != '\0'; ++i) expected[i] = magic[i];
  if (std::memcmp(header, expected, 6) != 0) return CloseInput(d.file);

  ReadHeader(d, header + 6, 7);
  const int paletteEntries = 2 << (header[10] & 7);
  if (header[12] != 0) return CloseInput(d.file);

  // One read for the whole palette; the entries still reach the card one by one, and
  // those read in full before a short read are sent before the error.
  uint8_t palette[768];
  const int paletteBytes = 3 * paletteEntries;
  const int got = ReadOn(d, palette, paletteBytes);
  if (setPalette)
    for (int i = 0; i < got / 3; ++i)
      SetPaletteEntry(static_cast<uint8_t>(i), palette[3 * i] >> 2, palette[3 * i + 1] >> 2,
                      palette[3 * i + 2] >> 2);
  if (got < paletteBytes) ReadHeader(d, palette + got, paletteBytes - got);  // reports it

  uint8_t separator;
  ReadHeader(d, &separator, 1);
  if (separator != 0x2C) return CloseInput(d.file);

  uint8_t descriptor[9];
  ReadHeader(d, descriptor, 9);
  if (descriptor[8] & 0xC0) return CloseInput(d.file);

  uint8_t codeStart[2];
  ReadHeader(d, codeStart, 2);
  const int minimumCodeSize = codeStart[0];
  if (minimumCodeSize > MaxMinimumCodeSize) return CloseInput(d.file);

  d.chunkFill = 0;
  d.chunkPos = 0;
  d.blockLeft = codeStart[1];
  d.bits = 0;
  d.bitCount = 0;
  d.destination = destination;
  d.rowLength = rowLength;
  d.left = Word(descriptor);
  d.column = d.left;
  d.row = Word(descriptor + 2);
  d.lastColumn = d.left + Word(descriptor + 4) - 1;
  d.full = d.row * d.rowLength + d.left >= DestinationSize;
  d.linear = d.rowLength > 0 && Word(descriptor + 4) == d.rowLength;
  d.position = d.row * d.rowLength + d.left;
  std::memset(d.table, 0, sizeof d.table);
  std::memset(d.copyLength, 0, sizeof d.copyLength);

  DecodePixels(d, minimumCodeSize, paletteEntries - 1);
  CloseInput(d.file);
}
