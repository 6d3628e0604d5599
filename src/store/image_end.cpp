#include "store/image_end.h"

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
  throw ImageEndFailure{ErrInvalidFormat, "cannot read " + file.path + ": it is not a program file of a known format"};
}

[[noreturn]] void CutShort(const InputFile& file) {
  throw ImageEndFailure{ErrDiskRead,
                        "cannot read " + file.path + ": its headers run past its end (it is cut short or damaged)"};
}

void ReadExactly(InputFile& file, void* buffer, size_t len, uint64_t offset) {
  if (ReadInput(file, buffer, len, offset) != len)
    throw ImageEndFailure{ErrDiskRead,
                          "cannot read " + file.path + ": the file ends too soon (it is cut short or damaged)"};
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
    ReadExactly(file, entry, f.shdrSize, shoff);
    if (shnum == 0) shnum = Word(f, entry + f.shSize);
    if (phnum == PnXnum) phnum = Get32(entry + f.shInfo);
  }

  uint64_t end = f.headerSize;
  end = std::max(end, TableEnd(file, phoff, phnum, phentsize, f.phdrSize));
  end = std::max(end, TableEnd(file, shoff, shnum, shentsize, f.shdrSize));
  for (uint64_t i = 0; i < phnum; ++i) {
    ReadExactly(file, entry, f.phdrSize, phoff + i * phentsize);
    end = std::max(end, StretchEnd(file, Word(f, entry + f.pOffset), Word(f, entry + f.pFilesz)));
  }
  for (uint64_t i = 0; i < shnum; ++i) {
    ReadExactly(file, entry, f.shdrSize, shoff + i * shentsize);
    const uint32_t type = Get32(entry + f.shType);
    if (type == ShtNull || type == ShtNobits) continue;  // no bytes in the file
    end = std::max(end, StretchEnd(file, Word(f, entry + f.shOffset), Word(f, entry + f.shSize)));
  }
  if (end > UINT32_MAX) UnknownFormat(file);
  return static_cast<uint32_t>(end);
}

// Where the fields this store needs lie in a PE file, from the "PE\0\0" signature on.
constexpr size_t PeNewHeaderField = 0x3C;  // e_lfanew in the MZ header
constexpr size_t PeCoffHeaderSize = 24;    // signature and COFF file header
constexpr size_t PeSectionCount = 6, PeSymbolTable = 12, PeSymbolCount = 16, PeOptionalSize = 20;
constexpr size_t PeSizeOfHeaders = 60;     // in the optional header, PE32 and PE32+ alike
constexpr size_t PeSectionSize = 40, PeRawSize = 16, PeRawPointer = 20;
constexpr uint64_t PeSymbolSize = 18;

// The end of a PE image: the furthest byte of its headers, of its sections' raw data and
// of a COFF symbol table with its string table. Zero when the MZ header points at no PE
// header, which leaves the file to the MZ formula.
uint64_t PeImageEnd(InputFile& file, const uint8_t* h, size_t got) {
  if (got < PeNewHeaderField + 4) return 0;
  const uint64_t pe = Get32(h + PeNewHeaderField);
  if (pe > file.size || file.size - pe < 4) return 0;
  uint8_t coff[PeCoffHeaderSize];
  ReadExactly(file, coff, 4, pe);
  if (std::memcmp(coff, "PE\0\0", 4) != 0) return 0;
  if (file.size - pe < sizeof coff) CutShort(file);
  ReadExactly(file, coff, sizeof coff, pe);

  const uint64_t optional = pe + PeCoffHeaderSize, optionalSize = Get16(coff + PeOptionalSize);
  const uint64_t sections = optional + optionalSize, sectionCount = Get16(coff + PeSectionCount);
  uint64_t end = std::max(sections, TableEnd(file, sections, sectionCount, PeSectionSize, PeSectionSize));
  if (end > file.size) CutShort(file);
  if (optionalSize >= PeSizeOfHeaders + 4) {
    uint8_t field[4];
    ReadExactly(file, field, sizeof field, optional + PeSizeOfHeaders);
    end = std::max<uint64_t>(end, Get32(field));
  }
  uint8_t entry[PeSectionSize];
  for (uint64_t i = 0; i < sectionCount; ++i) {
    ReadExactly(file, entry, sizeof entry, sections + i * PeSectionSize);
    end = std::max<uint64_t>(end, uint64_t{Get32(entry + PeRawPointer)} + Get32(entry + PeRawSize));
  }
  if (const uint64_t symbols = Get32(coff + PeSymbolTable); symbols != 0) {
    // The string table follows the symbols; its first four bytes give its whole length.
    const uint64_t strings = symbols + PeSymbolSize * Get32(coff + PeSymbolCount);
    if (strings > file.size || file.size - strings < 4) CutShort(file);
    uint8_t length[4];
    ReadExactly(file, length, sizeof length, strings);
    end = std::max<uint64_t>(end, strings + Get32(length));
  }
  if (end > UINT32_MAX) UnknownFormat(file);
  return end;
}

uint32_t ReadImageEnd(InputFile& file) {
  uint8_t h[HeaderBytes] = {};
  const size_t got = ReadInput(file, h, sizeof h, 0);
  if (got < MzHeaderBytes)
    throw ImageEndFailure{ErrDiskRead, "cannot read " + file.path + ": the file is too short to be a program"};
  if (h[0] == 'M' && h[1] == 'Z') {
    if (const uint64_t end = PeImageEnd(file, h, got)) return static_cast<uint32_t>(end);
    // Pages less one, modulo 65536, times 512, plus the bytes used in the last page.
    const uint32_t pages = (Get16(h + 4) - 1) & 0xFFFF;
    return pages * 512 + Get16(h + 2);
  }
  if (std::memcmp(h, "\x7f" "ELF", 4) == 0) return ElfImageEnd(file, h, got);
  UnknownFormat(file);
}

}  // namespace

uint32_t ImageEndOf(InputFile& file) {
  try {
    return ReadImageEnd(file);
  } catch (const ImageEndFailure& failure) {
    RuntimeError(failure.code, file.place, failure.detail);
  }
}

std::variant<uint32_t, ImageEndFailure> TryImageEndOf(InputFile& file) {
  // A read the system fails is reported as anywhere else, and given back too.
  const RecoverableFailures recoverable;
  try {
    return ReadImageEnd(file);
  } catch (const ImageEndFailure& failure) {
    return failure;
  } catch (const ReportedFailure& failure) {
    return ImageEndFailure{failure.code, "cannot read " + file.path};
  }
}
