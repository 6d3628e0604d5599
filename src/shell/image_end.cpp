#include "shell/image_end.h"

#include <algorithm>
#include <cstring>

#include "base/runtime_error.h"

namespace {

// Enough for the MZ fields and for the larger of the two ELF headers.
constexpr size_t HeaderBytes = 64;
constexpr size_t MzHeaderBytes = 6;

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }
uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

// Where the fields this store needs lie in the 32-bit and 64-bit ELF structures.
struct ElfFormat {
  size_t headerSize, phoff, shoff, phentsize;  // phnum, shentsize, shnum follow phentsize
  size_t phdrSize, pOffset, pFilesz;
  size_t shdrSize, shType, shOffset, shSize, shInfo;
  size_t wordSize;
};
constexpr ElfFormat Elf32 = {52, 28, 32, 42, 32, 4, 16, 40, 4, 16, 20, 28, 4};
constexpr ElfFormat Elf64 = {64, 32, 40, 54, 56, 8, 32, 64, 4, 24, 32, 44, 8};
constexpr uint32_t ShtNull = 0;
constexpr uint32_t ShtNobits = 8;
constexpr uint32_t PnXnum = 0xFFFF;

uint64_t Word(const ElfFormat& f, const uint8_t* p) { return f.wordSize == 8 ? Get64(p) : Get32(p); }

[[noreturn]] void UnknownFormat(const InputFile& file) {
  RuntimeError(ErrInvalidFormat, file.place,
               "cannot read " + file.path + ": it is not a program file of a known format");
}

[[noreturn]] void CutShort(const InputFile& file) {
  RuntimeError(ErrDiskRead, file.place,
               "cannot read " + file.path + ": its headers run past its end (it is cut short or damaged)");
}

// End of a header table; a table running past the end of the file is a short read.
uint64_t TableEnd(const InputFile& file, uint64_t offset, uint64_t count, uint64_t entrySize,
                  size_t minSize) {
  if (count == 0) return 0;
  if (entrySize < minSize) UnknownFormat(file);
  if (offset > file.size || count > (file.size - offset) / entrySize) CutShort(file);
  return offset + count * entrySize;
}

uint64_t StretchEnd(const InputFile& file, uint64_t offset, uint64_t size) {
  if (offset + size < offset) UnknownFormat(file);
  return offset + size;
}

// The end of an ELF image: the furthest byte of its headers, segments and sections.
uint32_t ElfImageEnd(InputFile& file, const uint8_t* h, size_t got) {
  const uint8_t elfClass = h[4], elfData = h[5];
  if ((elfClass != 1 && elfClass != 2) || elfData != 1) UnknownFormat(file);
  const ElfFormat& f = elfClass == 2 ? Elf64 : Elf32;
  if (got < f.headerSize) CutShort(file);

  const uint64_t phoff = Word(f, h + f.phoff), shoff = Word(f, h + f.shoff);
  const uint32_t phentsize = Get16(h + f.phentsize), shentsize = Get16(h + f.phentsize + 4);
  uint64_t phnum = Get16(h + f.phentsize + 2), shnum = Get16(h + f.phentsize + 6);
  uint8_t entry[HeaderBytes];
  if (shoff != 0 && (shnum == 0 || phnum == PnXnum)) {
    // Too many entries for the header fields: the counts stand in section 0.
    if (shentsize < f.shdrSize) UnknownFormat(file);
    ReadInputExactly(file, entry, f.shdrSize, shoff);
    if (shnum == 0) shnum = Word(f, entry + f.shSize);
    if (phnum == PnXnum) phnum = Get32(entry + f.shInfo);
  }

  uint64_t end = f.headerSize;
  end = std::max(end, TableEnd(file, phoff, phnum, phentsize, f.phdrSize));
  end = std::max(end, TableEnd(file, shoff, shnum, shentsize, f.shdrSize));
  for (uint64_t i = 0; i < phnum; ++i) {
    ReadInputExactly(file, entry, f.phdrSize, phoff + i * phentsize);
    end = std::max(end, StretchEnd(file, Word(f, entry + f.pOffset), Word(f, entry + f.pFilesz)));
  }
  for (uint64_t i = 0; i < shnum; ++i) {
    ReadInputExactly(file, entry, f.shdrSize, shoff + i * shentsize);
    const uint32_t type = Get32(entry + f.shType);
    if (type == ShtNull || type == ShtNobits) continue;  // no bytes in the file
    end = std::max(end, StretchEnd(file, Word(f, entry + f.shOffset), Word(f, entry + f.shSize)));
  }
  if (end > UINT32_MAX) UnknownFormat(file);
  return static_cast<uint32_t>(end);
}

}  // namespace

uint32_t ImageEndOf(InputFile& file) {
  uint8_t h[HeaderBytes] = {};
  const size_t got = ReadInput(file, h, sizeof h, 0);
  if (got < MzHeaderBytes)
    RuntimeError(ErrDiskRead, file.place, "cannot read " + file.path + ": the file is too short to be a program");
  if (h[0] == 'M' && h[1] == 'Z') {
    // Pages less one, modulo 65536, times 512, plus the bytes used in the last page.
    const uint32_t pages = (Get16(h + 4) - 1) & 0xFFFF;
    return pages * 512 + Get16(h + 2);
  }
  if (std::memcmp(h, "\x7f" "ELF", 4) == 0) return ElfImageEnd(file, h, got);
  UnknownFormat(file);
}
