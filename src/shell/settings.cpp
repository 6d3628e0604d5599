#include "shell/settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rules/tables.h"
#include "screen/picture.h"
#include "base/runtime_error.h"

namespace {

std::string ProgramPath;

// The temporary copy of a Save under way; a failure removes it before the report.
const char* SaveTempPath = nullptr;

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

// Reads up to len bytes at offset; returns the count, or -1 with errno set.
ssize_t ReadUpTo(int fd, void* buf, size_t len, uint64_t offset) {
  uint8_t* p = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < len) {
    ssize_t n = pread(fd, p + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

[[noreturn]] void ReadFailure(ssize_t got, const char* place) {
  RuntimeError(got < 0 ? DosErrorCode(errno) : ErrDiskRead, place);
}

void ReadExactly(int fd, void* buf, size_t len, uint64_t offset, const char* place) {
  ssize_t got = ReadUpTo(fd, buf, len, offset);
  if (got != static_cast<ssize_t>(len)) ReadFailure(got, place);
}

// End of a header table; a table running past the end of the file is a short read.
uint64_t TableEnd(uint64_t offset, uint64_t count, uint64_t entrySize, size_t minSize,
                  uint64_t fileSize, const char* place) {
  if (count == 0) return 0;
  if (entrySize < minSize) RuntimeError(ErrInvalidFormat, place);
  if (offset > fileSize || count > (fileSize - offset) / entrySize) RuntimeError(ErrDiskRead, place);
  return offset + count * entrySize;
}

uint64_t StretchEnd(uint64_t offset, uint64_t size, const char* place) {
  if (offset + size < offset) RuntimeError(ErrInvalidFormat, place);
  return offset + size;
}

// The end of an ELF image: the furthest byte of its headers, segments and sections.
uint32_t ElfImageEnd(int fd, const uint8_t* h, size_t got, uint64_t fileSize, const char* place) {
  const uint8_t elfClass = h[4], elfData = h[5];
  if ((elfClass != 1 && elfClass != 2) || elfData != 1) RuntimeError(ErrInvalidFormat, place);
  const ElfFormat& f = elfClass == 2 ? Elf64 : Elf32;
  if (got < f.headerSize) RuntimeError(ErrDiskRead, place);

  const uint64_t phoff = Word(f, h + f.phoff), shoff = Word(f, h + f.shoff);
  const uint32_t phentsize = Get16(h + f.phentsize), shentsize = Get16(h + f.phentsize + 4);
  uint64_t phnum = Get16(h + f.phentsize + 2), shnum = Get16(h + f.phentsize + 6);
  uint8_t entry[HeaderBytes];
  if (shoff != 0 && (shnum == 0 || phnum == PnXnum)) {
    // Too many entries for the header fields: the counts stand in section 0.
    if (shentsize < f.shdrSize) RuntimeError(ErrInvalidFormat, place);
    ReadExactly(fd, entry, f.shdrSize, shoff, place);
    if (shnum == 0) shnum = Word(f, entry + f.shSize);
    if (phnum == PnXnum) phnum = Get32(entry + f.shInfo);
  }

  uint64_t end = f.headerSize;
  end = std::max(end, TableEnd(phoff, phnum, phentsize, f.phdrSize, fileSize, place));
  end = std::max(end, TableEnd(shoff, shnum, shentsize, f.shdrSize, fileSize, place));
  for (uint64_t i = 0; i < phnum; ++i) {
    ReadExactly(fd, entry, f.phdrSize, phoff + i * phentsize, place);
    end = std::max(end, StretchEnd(Word(f, entry + f.pOffset), Word(f, entry + f.pFilesz), place));
  }
  for (uint64_t i = 0; i < shnum; ++i) {
    ReadExactly(fd, entry, f.shdrSize, shoff + i * shentsize, place);
    const uint32_t type = Get32(entry + f.shType);
    if (type == ShtNull || type == ShtNobits) continue;  // no bytes in the file
    end = std::max(end, StretchEnd(Word(f, entry + f.shOffset), Word(f, entry + f.shSize), place));
  }
  if (end > UINT32_MAX) RuntimeError(ErrInvalidFormat, place);
  return static_cast<uint32_t>(end);
}

// Where the fields this store needs lie in a PE file, from the "PE\0\0" signature on.
constexpr size_t PeNewHeaderField = 0x3C;  // e_lfanew in the MZ header
constexpr size_t PeCoffHeaderSize = 24;    // signature and COFF file header
constexpr size_t PeSectionCount = 6, PeSymbolTable = 12, PeSymbolCount = 16, PeOptionalSize = 20;
constexpr size_t PeSizeOfHeaders = 60;     // in the optional header, PE32 and PE32+ alike
constexpr size_t PeSectionSize = 40, PeRawSize = 16, PeRawPointer = 20;
constexpr uint64_t PeSymbolSize = 18;

// The end of a PE image: the furthest byte of its headers, of its sections' raw data
// and of a COFF symbol table with its string table. Zero when the MZ header points at
// no PE header, which leaves the file to the MZ formula.
uint64_t PeImageEnd(int fd, const uint8_t* h, size_t got, uint64_t fileSize, const char* place) {
  if (got < PeNewHeaderField + 4) return 0;
  const uint64_t pe = Get32(h + PeNewHeaderField);
  uint8_t coff[PeCoffHeaderSize];
  if (pe > fileSize || fileSize - pe < 4) return 0;
  ReadExactly(fd, coff, 4, pe, place);
  if (std::memcmp(coff, "PE\0\0", 4) != 0) return 0;
  ReadExactly(fd, coff, sizeof coff, pe, place);

  const uint64_t optional = pe + PeCoffHeaderSize, optionalSize = Get16(coff + PeOptionalSize);
  const uint64_t sections = optional + optionalSize, sectionCount = Get16(coff + PeSectionCount);
  uint64_t end = std::max(optional + optionalSize,
                          TableEnd(sections, sectionCount, PeSectionSize, PeSectionSize, fileSize, place));
  if (optionalSize >= PeSizeOfHeaders + 4) {
    uint8_t field[4];
    ReadExactly(fd, field, sizeof field, optional + PeSizeOfHeaders, place);
    end = std::max<uint64_t>(end, Get32(field));
  }
  uint8_t entry[PeSectionSize];
  for (uint64_t i = 0; i < sectionCount; ++i) {
    ReadExactly(fd, entry, sizeof entry, sections + i * PeSectionSize, place);
    end = std::max<uint64_t>(end, uint64_t{Get32(entry + PeRawPointer)} + Get32(entry + PeRawSize));
  }
  const uint64_t symbols = Get32(coff + PeSymbolTable);
  if (symbols != 0) {
    // The string table follows the symbols; its first four bytes give its whole length.
    const uint64_t strings = symbols + PeSymbolSize * Get32(coff + PeSymbolCount);
    uint8_t length[4];
    ReadExactly(fd, length, sizeof length, strings, place);
    end = std::max<uint64_t>(end, strings + Get32(length));
  }
  if (end > UINT32_MAX) RuntimeError(ErrInvalidFormat, place);
  return end;
}

uint32_t ImageEndOf(int fd, uint64_t fileSize, const char* place) {
  uint8_t h[HeaderBytes] = {};
  ssize_t got = ReadUpTo(fd, h, sizeof h, 0);
  if (got < static_cast<ssize_t>(MzHeaderBytes)) ReadFailure(got, place);
  if (h[0] == 'M' && h[1] == 'Z') {
    if (uint64_t end = PeImageEnd(fd, h, static_cast<size_t>(got), fileSize, place)) return static_cast<uint32_t>(end);
    // Pages less one, modulo 65536, times 512, plus the bytes used in the last page.
    const uint32_t pages = (Get16(h + 4) - 1) & 0xFFFF;
    return pages * 512 + Get16(h + 2);
  }
  if (std::memcmp(h, "\x7f" "ELF", 4) == 0)
    return ElfImageEnd(fd, h, static_cast<size_t>(got), fileSize, place);
  RuntimeError(ErrInvalidFormat, place);
}

int OpenProgramFile(struct stat* st, const char* place) {
  int fd = open(ProgramPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, st) != 0) RuntimeErrorFromErrno(place);
  return fd;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Without any write bit the path counts as read-only even for a process that could
// override the bits, so that the user's read-only mark is honoured also for root.
void CheckWritable(const std::string& path, const struct stat& st, int access, const char* place) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) RuntimeError(ErrAccessDenied, place);
  if (faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) != 0) RuntimeErrorFromErrno(place);
}

// A Save replaces the file through its directory: both must take writes.
void CheckReplaceable(const struct stat& st, const char* place) {
  if (!S_ISREG(st.st_mode)) RuntimeError(ErrAccessDenied, place);
  CheckWritable(ProgramPath, st, W_OK, place);
  const std::string dir = DirectoryOf(ProgramPath);
  struct stat dirStat;
  if (stat(dir.c_str(), &dirStat) != 0) RuntimeErrorFromErrno(place);
  CheckWritable(dir, dirStat, W_OK | X_OK, place);
}

constexpr const char* SavePlace = "SaveSettings";

[[noreturn]] void SaveFailure(int code) {
  if (SaveTempPath) unlink(SaveTempPath);
  RuntimeError(code, SavePlace);
}

// A short write carries no errno; an I/O error while writing is a write error.
[[noreturn]] void WriteFailure(ssize_t result) {
  SaveFailure(result < 0 && errno != EIO ? DosErrorCode(errno) : ErrDiskWrite);
}

void WriteAll(int fd, const uint8_t* p, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) WriteFailure(n);
    p += n;
    len -= static_cast<size_t>(n);
  }
}

uint8_t CopyBuffer[65536];

void CopyStretch(int in, int out, uint64_t offset, uint64_t len) {
  while (len > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(len, sizeof CopyBuffer));
    ssize_t got = ReadUpTo(in, CopyBuffer, chunk, offset);
    if (got != static_cast<ssize_t>(chunk)) SaveFailure(got < 0 ? DosErrorCode(errno) : ErrDiskRead);
    WriteAll(out, CopyBuffer, chunk);
    offset += chunk;
    len -= chunk;
  }
}

void SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RuntimeErrorFromErrno(SavePlace);
  // Some file systems cannot sync a directory; the rename stands all the same.
  if (fsync(fd) != 0 && errno != EINVAL) WriteFailure(-1);
  close(fd);
}

}  // namespace

void SetProgramFile(const std::string& path) { ProgramPath = path; }
const std::string& ProgramFile() { return ProgramPath; }

std::string ResolveProgramFile(const char* argv0) {
  char resolved[PATH_MAX];
  if (realpath("/proc/self/exe", resolved)) return resolved;
  if (argv0 && realpath(argv0, resolved)) return resolved;
  return argv0 ? argv0 : "";
}

uint32_t ImageEnd() {
  struct stat st;
  int fd = OpenProgramFile(&st, "ImageEnd");
  const uint32_t end = ImageEndOf(fd, static_cast<uint64_t>(st.st_size), "ImageEnd");
  close(fd);
  return end;
}

void LoadSettings() {
  constexpr const char* place = "LoadSettings";
  struct stat st;
  int fd = OpenProgramFile(&st, place);
  CheckReplaceable(st, place);
  const uint64_t offset = uint64_t{ImageEndOf(fd, static_cast<uint64_t>(st.st_size), place)} + PictureSize;
  if (static_cast<uint64_t>(st.st_size) == offset) {
    close(fd);
    RestoreDefaults();
    return;
  }
  // Read whole before the tables change: a cut-short block never half-fills them.
  uint8_t block[SettingsBlockSize];
  ReadExactly(fd, block, sizeof block, offset, place);
  close(fd);
  std::copy_n(block, InfantryBlockSize, InfantryBlock().begin());
  std::copy_n(block + InfantryBlockSize, VehicleBlockSize, VehicleBlock().begin());
  std::copy_n(block + InfantryBlockSize + VehicleBlockSize, BuildingBlockSize, BuildingBlock().begin());
}

void SaveSettings() { SaveSettingsFile(true); }

void SaveSettingsFile(bool sync) {
  struct stat st;
  int in = OpenProgramFile(&st, SavePlace);
  CheckReplaceable(st, SavePlace);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t offset = uint64_t{ImageEndOf(in, size, SavePlace)} + PictureSize;
  const uint64_t blockEnd = offset + SettingsBlockSize;

  // A complete new copy beside the old file, renamed over it once it is whole.
  std::string temp = ProgramPath + ".XXXXXX";
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) RuntimeErrorFromErrno(SavePlace);
  SaveTempPath = temp.c_str();
  // Beyond a file size limit a write must fail with an error, not end the process.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);

  CopyStretch(in, out, 0, offset);
  WriteAll(out, InfantryBlock().data(), InfantryBlockSize);
  WriteAll(out, VehicleBlock().data(), VehicleBlockSize);
  WriteAll(out, BuildingBlock().data(), BuildingBlockSize);
  if (size > blockEnd) CopyStretch(in, out, blockEnd, size - blockEnd);
  close(in);
  if (fchmod(out, st.st_mode & 07777) != 0) SaveFailure(DosErrorCode(errno));
  if (sync && fsync(out) != 0) WriteFailure(-1);
  if (close(out) != 0) WriteFailure(-1);
  if (rename(temp.c_str(), ProgramPath.c_str()) != 0) SaveFailure(DosErrorCode(errno));
  SaveTempPath = nullptr;
  sigaction(SIGXFSZ, &previous, nullptr);
  if (sync) SyncDirectory(DirectoryOf(ProgramPath));
}
