// The settings store against fixture program files: synthetic MZ and ELF images with a
// picture stand-in behind them, and the real linked executable.
#include "store/settings.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "rules/tables.h"
#include "store/image_end.h"
#include "store/program_layout.h"
#include "support/bytes.h"
#include "support/child.h"
#include "support/files.h"

namespace {

// Writes one address-sized ELF field, low half first. In a 32-bit image only four bytes are
// written and the upper half of v is dropped, so a layout for that class must keep its offsets and
// sizes below 4 GiB.
void PutWord(Bytes& b, size_t at, uint64_t v, bool is64) {
  Put32(b, at, static_cast<uint32_t>(v));
  if (is64) Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// Joins the parts in the order given; an empty part adds nothing. The tests build both their input
// files and the expected results with it, so a comparison covers every byte of the program file.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An MZ image of the given length whose header carries the two size fields.
Bytes MzImage(uint32_t lastPageBytes, uint32_t pageCount, size_t length) {
  // The buffer starts with at least six bytes so that both size fields fit, and the resize at the
  // end cuts it back when a shorter image is wanted.
  Bytes b = Pattern(std::max<size_t>(length, 6), 7);
  b[0] = 'M';
  b[1] = 'Z';
  Put16(b, 2, lastPageBytes);
  Put16(b, 4, pageCount);
  b.resize(length);
  return b;
}

// A range of file bytes that a program header or a section header points to. ElfImage marks each
// segment as PT_LOAD whatever its type says, so the cases pass 0 there.
struct ElfStretch {
  uint64_t offset, size;
  uint32_t type;  // sections only: 1 PROGBITS, 8 NOBITS
};

// The length must cover the ELF header, the program headers and the section table at shoff,
// because ElfImage fills them in inside a buffer of that size. Without sections, shoff is ignored
// and written as 0. Damaged files are made by cutting or patching the finished image.
struct ElfLayout {
  bool is64;
  std::vector<ElfStretch> segments;
  std::vector<ElfStretch> sections;  // section 0 (null) is added in front
  uint64_t shoff;
  size_t length;
};

// A little-endian ELF executable: header, program headers right behind it, section headers
// at shoff, everything else filler.
Bytes ElfImage(const ElfLayout& l) {
  const size_t ehsize = l.is64 ? 64 : 52, phsize = l.is64 ? 56 : 32, shsize = l.is64 ? 64 : 40;
  Bytes b = Pattern(l.length, 11);
  // Clears the header first, so that fields not set below, such as e_entry, read as zero and not
  // as filler.
  std::fill(b.begin(), b.begin() + ehsize, 0);
  std::memcpy(b.data(), "\x7f" "ELF", 4);
  b[4] = l.is64 ? 2 : 1;
  b[5] = 1;
  b[6] = 1;
  // ET_EXEC, then the machine: 62 is x86-64 and 3 is i386, matching the class byte above.
  Put16(b, 16, 2);
  Put16(b, 18, l.is64 ? 62 : 3);
  Put32(b, 20, 1);
  // This is the offset of e_flags: 24 + 3 * 8 = 48 in the 64-bit header and 24 + 3 * 4 = 36 in the
  // 32-bit one. The two-byte fields behind it then sit at the same distance in both classes.
  const size_t w = l.is64 ? 8 : 4, flags = 24 + 3 * w;  // behind e_entry, e_phoff, e_shoff
  PutWord(b, 24 + w, l.segments.empty() ? 0 : ehsize, l.is64);
  // The null section counts as an entry, so two listed sections give 3. With none listed, both the
  // count and e_shoff are 0, which means that there is no table.
  const size_t shnum = l.sections.empty() ? 0 : l.sections.size() + 1;
  PutWord(b, 24 + 2 * w, shnum ? l.shoff : 0, l.is64);
  Put16(b, flags + 4, ehsize);
  Put16(b, flags + 6, phsize);
  Put16(b, flags + 8, l.segments.size());
  Put16(b, flags + 10, shsize);
  Put16(b, flags + 12, shnum);
  for (size_t i = 0; i < l.segments.size(); ++i) {
    const size_t at = ehsize + i * phsize;
    std::fill(b.begin() + at, b.begin() + at + phsize, 0);
    Put32(b, at, 1);  // PT_LOAD
    PutWord(b, at + (l.is64 ? 8 : 4), l.segments[i].offset, l.is64);
    PutWord(b, at + (l.is64 ? 32 : 16), l.segments[i].size, l.is64);
    // The memory size is deliberately larger than the file size. A reader that took p_memsz for
    // the file range would find an end 0x1000 too high, for example 0x1180 instead of 0x180 in
    // Elf64NoSections.
    PutWord(b, at + (l.is64 ? 40 : 20), l.segments[i].size + 0x1000, l.is64);  // p_memsz
  }
  for (size_t i = 0; i < shnum; ++i) {
    const size_t at = l.shoff + i * shsize;
    std::fill(b.begin() + at, b.begin() + at + shsize, 0);
    // Entry 0 stays all zero as the null section, so listed section i - 1 lands in table entry i.
    if (i == 0) continue;
    const ElfStretch& s = l.sections[i - 1];
    Put32(b, at + 4, s.type);
    PutWord(b, at + (l.is64 ? 24 : 16), s.offset, l.is64);
    PutWord(b, at + (l.is64 ? 32 : 20), s.size, l.is64);
  }
  return b;
}

// Only the first six bytes are the magic; the rest is filler. What counts for the offsets is the
// length, because the settings block begins PictureSize bytes behind the image end.
Bytes Picture() {
  Bytes p = Pattern(PictureSize, 3);
  std::memcpy(p.data(), PictureMagic, 6);
  return p;
}

// Joins the live tables in the order infantry, vehicles, buildings, which is the order the tests
// expect in the file. SetTables splits a block in the same order, and the two must change
// together.
Bytes CurrentTables() {
  Bytes b;
  b.insert(b.end(), InfantryBlock().begin(), InfantryBlock().end());
  b.insert(b.end(), VehicleBlock().begin(), VehicleBlock().end());
  b.insert(b.end(), BuildingBlock().begin(), BuildingBlock().end());
  return b;
}

// Overwrites the live tables. The size check comes before the first copy, but a fatal assertion in
// a helper returns only from the helper: the calling test records the failure and runs on.
void SetTables(const Bytes& block) {
  ASSERT_EQ(block.size(), SettingsBlockSize);
  std::copy_n(block.begin(), InfantryBlockSize, InfantryBlock().begin());
  std::copy_n(block.begin() + InfantryBlockSize, VehicleBlockSize, VehicleBlock().begin());
  std::copy_n(block.begin() + InfantryBlockSize + VehicleBlockSize, BuildingBlockSize,
              BuildingBlock().begin());
}

// Has a side effect: the live tables hold the defaults afterwards. Call it before SetTables when a
// test needs its own values to stay in place.
Bytes DefaultTables() {
  RestoreDefaults();
  return CurrentTables();
}

// The unprivileged user the tests switch to when they run as root.
constexpr uid_t Nobody = 65534;

// In a child: from root to an unprivileged user; false where the test is not root.
bool BecomeNobody() { return geteuid() == 0 && setresgid(Nobody, Nobody, Nobody) == 0 && setresuid(Nobody, Nobody, Nobody) == 0; }

// Sorted, because directory_iterator promises no order. The tests compare the whole list, so a
// temporary file left behind by a save shows up as an extra name.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The count includes the descriptor that the iterator itself holds on the directory. That adds the
// same amount to each call, so use the result only to compare two counts.
int OpenDescriptors() {
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++count;
  }
  return count;
}

// An example header: 237 full pages and 64 bytes give 121,408.
constexpr uint32_t ExampleImageEnd = 121408;
// File position of the settings block in fixtures built on ExampleImage: behind the image and the
// picture.
constexpr uint32_t ExampleOffset = ExampleImageEnd + PictureSize;

Bytes ExampleImage() { return MzImage(64, 238, ExampleImageEnd); }

// Each test gets a new fixture object and with it a new temporary directory. SetUp only fixes the
// path; the program file does not exist until the test calls Write.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.file("varnok");
  }
  void Write(const Bytes& bytes) { WriteFileBytes(program_, bytes); }
  Bytes Read() const { return ReadFileBytes(program_); }

  TempDir dir_;
  std::string program_;
};

// One input file with either the end to find or the code to fail with. Code 0 stands for success;
// any other value is the exit status of ImageEnd and also the code in the failure that
// TryImageEndOf returns.
struct ImageEndCase {
  const char* name;
  Bytes file;
  uint32_t end;  // expected when code is 0
  int code;
};

// Shared by the reporting and the returning form, so both are held to the same rules. For MZ the
// end is (pages - 1) * 512 + last page bytes, with the subtraction in 16 bits: 3 pages and 0 bytes
// give 1024, while 0 pages and 5 bytes give 65535 * 512 + 5 = 33,553,925. That last file is only 6
// bytes long, so an MZ end is not checked against the file length.
std::vector<ImageEndCase> ImageEndCases() {
  // 40 bytes keep the identification bytes intact but fall short of the 64-byte header, so the
  // file is recognised as ELF and then refused as too short.
  Bytes shortElf = ElfImage({true, {{0, 0x100, 0}}, {}, 0, 0x100});
  shortElf.resize(40);
  Bytes bigEndian = ElfImage({true, {{0, 0x100, 0}}, {}, 0, 0x100});
  // Changes only the byte order mark, byte 5; the fields themselves stay little-endian.
  bigEndian[5] = 2;
  Bytes badClass = ElfImage({false, {{0, 0x100, 0}}, {}, 0, 0x100});
  badClass[4] = 3;
  Bytes smallEntries = ElfImage({true, {}, {{0x40, 0x10, 1}}, 0x80, 0x100});
  Put16(smallEntries, 58, 40);  // e_shentsize below a 64-bit section header
  // Two entries of 64 bytes from 0x80 end at 0x100, so the cut at 0xF0 falls in the last one.
  Bytes pastEnd = ElfImage({true, {}, {{0x40, 0x10, 1}}, 0x80, 0x100});
  pastEnd.resize(0xF0);  // inside the section table, which reaches 0x100
  // For ELF the end is the highest of three: segment ends, section ends and the end of the section
  // table. In Elf64SectionTableLast the table wins with 0x400 + 3 * 64 = 0x4C0; in
  // Elf64SegmentLast a segment wins with 0x200 + 0x600 = 0x800. NOBITS sections take no file
  // space: counting the one in Elf64SectionLastNobitsIgnored would give 0x10600 instead of 0x600.
  return {
      {"MzExample", ExampleImage(), ExampleImageEnd, 0},
      {"MzLastPageZeroTakenLiterally", MzImage(0, 3, 1024), 1024, 0},
      {"MzPageCountZeroWraps", MzImage(5, 0, 6), 65535u * 512 + 5, 0},
      {"MzOnePageNoBytes", MzImage(0, 1, 6), 0, 0},
      {"Elf64SectionTableLast",
       ElfImage({true, {{0, 0x400, 0}}, {{0x100, 0x200, 1}, {0x300, 0x100, 1}}, 0x400, 0x4C0}), 0x4C0, 0},
      {"Elf64SegmentLast", ElfImage({true, {{0, 0x200, 0}, {0x200, 0x600, 0}}, {{0x100, 0x80, 1}}, 0x180, 0x800}),
       0x800, 0},
      {"Elf64SectionLastNobitsIgnored",
       ElfImage({true, {{0, 0x200, 0}}, {{0x500, 0x100, 1}, {0x600, 0x10000, 8}}, 0x200, 0x600}), 0x600, 0},
      {"Elf64NoSections", ElfImage({true, {{0, 0x180, 0}}, {}, 0, 0x180}), 0x180, 0},
      {"Elf32SectionTableLast", ElfImage({false, {{0, 0x300, 0}}, {{0x100, 0x180, 1}}, 0x300, 0x350}), 0x350, 0},
      {"Elf32SectionLastNobitsIgnored",
       ElfImage({false, {{0, 0x100, 0}}, {{0x100, 0x80, 1}, {0x200, 0x40, 1}, {0x240, 0x9000, 8}}, 0x120, 0x240}),
       0x240, 0},
      {"EmptyFile", {}, 0, 100},
      {"ShorterThanMzHeader", Bytes{'M', 'Z', 0x40, 0x00, 0xEE}, 0, 100},
      {"ShorterThanElfHeader", shortElf, 0, 100},
      {"ElfSectionTablePastEnd", pastEnd, 0, 100},
      {"ScriptIsNoProgram", Pattern(64, 5), 0, 11},
      {"ElfBigEndian", bigEndian, 0, 11},
      {"ElfUnknownClass", badClass, 0, 11},
      {"ElfEntriesTooSmall", smallEntries, 0, 11},
  };
}

TEST_F(SettingsStore, ImageEndOfFixtures) {
  for (const ImageEndCase& c : ImageEndCases()) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    if (c.code == 0) {
      EXPECT_EQ(ImageEnd(program_), c.end);
    } else {
      // ImageEnd ends the process on failure, so these cases run in a child and are judged by its
      // exit status and its standard output.
      ChildResult r = RunInChild([this] { ImageEnd(program_); });
      EXPECT_EQ(r.status, c.code);
      EXPECT_EQ(r.out, Report(c.code, "ImageEnd"));
    }
  }
}

// The form that gives the failure back: the same end or the same code, and the program goes on.
TEST_F(SettingsStore, ImageEndFailuresGivenBackInsteadOfTheReport) {
  for (const ImageEndCase& c : ImageEndCases()) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    InputFile file;
    ASSERT_TRUE(TryOpenInput(file, program_, "test"));
    // Capturing starts after the file is open, so the empty output speaks for TryImageEndOf alone.
    testing::internal::CaptureStdout();
    const std::variant<uint32_t, ImageEndFailure> found = TryImageEndOf(file);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no report";
    if (c.code == 0) {
      ASSERT_TRUE(std::holds_alternative<uint32_t>(found));
      EXPECT_EQ(std::get<uint32_t>(found), c.end);
    } else {
      ASSERT_TRUE(std::holds_alternative<ImageEndFailure>(found));
      EXPECT_EQ(std::get<ImageEndFailure>(found).code, c.code);
      EXPECT_NE(std::get<ImageEndFailure>(found).detail.find(program_), std::string::npos);
    }
  }
}

// Checks the rule against a real linker's output. The picture is appended at the end of this file,
// so a computed end that differed from the file size would put picture and block at the wrong
// offset.
TEST_F(SettingsStore, ImageEndOfTheLinkedExecutableIsItsSize) {
  EXPECT_EQ(uint64_t{ImageEnd(VARNOK_IMAGE_FILE)}, std::filesystem::file_size(VARNOK_IMAGE_FILE));
}

TEST_F(SettingsStore, AssembledProgramCarriesThePictureAtImageEnd) {
  if (!std::filesystem::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
  const uint32_t end = ImageEnd(AssembledProgramPath());
  Bytes bytes = ReadFileBytes(AssembledProgramPath());
  // Fatal, because the next line reads six bytes at end. The sum is widened to 64 bits so that it
  // cannot wrap.
  ASSERT_GE(bytes.size(), uint64_t{end} + PictureSize);
  EXPECT_EQ(std::string(bytes.begin() + end, bytes.begin() + end + 6), "ORBGIF");
}

// A file that stops right behind the picture has never been saved, and loading it gives the
// defaults. With a full block behind the picture, that block is loaded, and further bytes after it
// have no influence.
TEST_F(SettingsStore, LoadDecidesByExactSizeAndReadsTheBlockAtItsOffset) {
  const Bytes saved = Pattern(SettingsBlockSize, 21);  // out-of-range values load as they stand
  const Bytes defaults = DefaultTables();
  const Bytes elf = ElfImage({true, {{0, 0x300, 0}}, {{0x100, 0x100, 1}}, 0x300, 0x380});
  struct Case {
    const char* name;
    Bytes file;
    Bytes tables;
  } cases[] = {
      {"ExactSizeGivesDefaults", Cat({ExampleImage(), Picture()}), defaults},
      {"BlockLoads", Cat({ExampleImage(), Picture(), saved}), saved},
      {"BytesBehindBlockIgnored", Cat({ExampleImage(), Picture(), saved, Pattern(5000, 9)}), saved},
      {"DefaultBlockEqualsRestoreDefaults", Cat({ExampleImage(), Picture(), defaults}), defaults},
      {"ElfExactSizeGivesDefaults", Cat({elf, Picture()}), defaults},
      {"ElfBlockLoads", Cat({elf, Picture(), saved, Pattern(7, 1)}), saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    // Fills the tables with values that no case expects, so a load that changed nothing would fail
    // the comparison.
    SetTables(Pattern(SettingsBlockSize, 99));
    LoadSettings(program_);
    EXPECT_EQ(CurrentTables(), c.tables);
    EXPECT_EQ(Read(), c.file);
  }
}

// The block keeps its position across saves, so the second one does not lengthen the file. The
// file itself is a new one each time, put under the old name; that is why mode and directory
// listing are checked here.
TEST_F(SettingsStore, FirstSaveGrowsTheFileLaterSavesOverwriteInPlace) {
  const Bytes start = Cat({ExampleImage(), Picture()});
  Write(start);
  ASSERT_EQ(chmod(program_.c_str(), 0751), 0);
  LoadSettings(program_);

  const Bytes first = Pattern(SettingsBlockSize, 1);
  SetTables(first);
  SaveSettings(program_);
  EXPECT_EQ(Read(), Cat({start, first}));
  ASSERT_EQ(Read().size(), uint64_t{ExampleOffset} + SettingsBlockSize);

  const Bytes second = Pattern(SettingsBlockSize, 2);
  SetTables(second);
  SaveSettings(program_);
  EXPECT_EQ(Read(), Cat({start, second}));

  struct stat st;
  ASSERT_EQ(stat(program_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::vector<std::string>{"varnok"});

  SetTables(Bytes(SettingsBlockSize, 0));  // a restart begins with zeroed tables
  LoadSettings(program_);
  EXPECT_EQ(CurrentTables(), second);
}

// Saving replaces the bytes of the block and copies the rest. In the second case the 100 bytes are
// the start of an incomplete block: saving writes a full block over them, whereas LoadSettings
// refuses such a file with code 100.
TEST_F(SettingsStore, SaveKeepsEverythingAroundTheBlock) {
  const Bytes head = Cat({ExampleImage(), Picture()});
  const Bytes tail = Pattern(70000, 4);  // longer than one copy chunk
  const Bytes cut = Pattern(100, 8);
  struct Case {
    const char* name;
    Bytes file;
    Bytes tail;
  } cases[] = {
      {"BytesBehindBlock", Cat({head, Pattern(SettingsBlockSize, 5), tail}), tail},
      {"BlockCutShortIsCompleted", Cat({head, cut}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    const Bytes tables = Pattern(SettingsBlockSize, 6);
    SetTables(tables);
    SaveSettings(program_);
    EXPECT_EQ(Read(), Cat({head, tables, c.tail}));
  }
}

TEST_F(SettingsStore, SavedTablesSurviveARestartOfTheRealProgramFile) {
  // The linked image with the picture behind it, as the build assembles it.
  const Bytes image = ReadFileBytes(VARNOK_IMAGE_FILE);
  const Bytes start = Cat({image, Picture()});
  Write(start);
  ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
  LoadSettings(program_);
  EXPECT_EQ(CurrentTables(), DefaultTables());

  const Bytes tables = Pattern(SettingsBlockSize, 12);
  SetTables(tables);
  SaveSettings(program_);
  const Bytes after = Read();
  ASSERT_EQ(after.size(), image.size() + PictureSize + SettingsBlockSize);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), after.begin()));
  EXPECT_TRUE(std::equal(tables.begin(), tables.end(), after.begin() + static_cast<long>(start.size())));

  ChildResult r = RunInChild([this] {
    SetTables(Bytes(SettingsBlockSize, 0));
    LoadSettings(program_);
    // The child's tables are out of the parent's sight, so the comparison travels as the exit
    // status. 42 differs from the failure codes in these tests, so a failed load cannot pass for a
    // match.
    _exit(CurrentTables() == Pattern(SettingsBlockSize, 12) ? 42 : 43);
  });
  EXPECT_EQ(r.status, 42);
}

// The read-only cases expect code 5 for root as well, though the kernel lets root past the
// permission bits. Loading already refuses a read-only directory, because a later save has to
// replace the file in it.
TEST_F(SettingsStore, FailuresEndWithTheirCodeAndLoseNothing) {
  const Bytes complete = Cat({ExampleImage(), Picture(), Pattern(SettingsBlockSize, 3)});
  const Bytes exact = Cat({ExampleImage(), Picture()});
  struct Case {
    const char* name;
    Bytes file;  // empty: no file at all
    mode_t fileMode, dirMode;
    bool save;
    int code;
  } cases[] = {
      {"ReadOnlyFile", complete, 0444, 0755, false, 5},
      {"ReadOnlyDirectory", complete, 0644, 0555, false, 5},
      {"MissingFile", {}, 0, 0755, false, 2},
      {"ShorterThanHeader", Bytes{'M', 'Z', 1, 0}, 0644, 0755, false, 100},
      {"BlockCutShort", Cat({exact, Pattern(2931, 1)}), 0644, 0755, false, 100},
      {"ShorterThanPicture", Cat({ExampleImage(), Pattern(100, 1)}), 0644, 0755, false, 100},
      {"NotAProgram", Cat({Pattern(ExampleImageEnd, 2), Picture()}), 0644, 0755, false, 11},
      {"SaveToReadOnlyFile", complete, 0444, 0755, true, 5},
      {"SaveToReadOnlyDirectory", exact, 0644, 0555, true, 5},
      {"SaveToMissingFile", {}, 0, 0755, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory of its own for each case, so changed permissions do not carry over to the next
    // one.
    TempDir dir;
    const std::string path = dir.file("varnok");
    if (!c.file.empty()) {
      WriteFileBytes(path, c.file);
      ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
    }
    // The directory is closed only after the file is in it; in the other order an unprivileged run
    // could not create the file.
    ASSERT_EQ(chmod(dir.path().c_str(), c.dirMode), 0);
    const bool save = c.save;
    ChildResult r = RunInChild([save, path] {
      SetTables(Pattern(SettingsBlockSize, 77));
      if (save)
        SaveSettings(path);
      else
        LoadSettings(path);
    });
    EXPECT_EQ(r.status, c.code);
    EXPECT_EQ(r.out, Report(c.code, save ? "SaveSettings" : "LoadSettings"));
    // Opened again before the checks, so that TempDir can remove its contents even when the test
    // is not run by root.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    if (c.file.empty()) {
      EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(ReadFileBytes(path), c.file);
      EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"varnok"});
    }
  }
}

// Beside the report, one plain line names the file and the reason.
TEST_F(SettingsStore, RefusalsNameTheFileAndTheReasonOnStandardError) {
  const Bytes file = Cat({ExampleImage(), Picture()});
  const std::string dir = dir_.path();
  // At start nothing is replaced yet: the line says why the file must be writable.
  const std::string Needs = "but the editor stores its tables in its own file, so that file must be writable";
  const std::string DirectoryNeeded = "the directory " + dir +
                                      " is not writable, but the editor stores its tables in its own file " +
                                      program_ + " and replaces that file at every Save, so its directory must be writable";
  // Each case closes either the file or the directory and leaves the other one open, so the
  // expected line can have only one cause.
  struct Case {
    const char* name;
    mode_t fileMode, dirMode;
    bool asNobody;  // root only: started as an unprivileged user
    std::string line;
  } cases[] = {
      {"ReadOnlyFile", 0444, 0755, false, program_ + " is read-only, " + Needs},
      {"ReadOnlyDirectory", 0644, 0555, false, DirectoryNeeded},
      {"OtherUsersFile", 0644, 0777, true, program_ + " belongs to root and you may not write to it, " + Needs},
      {"OtherUsersDirectory", 0666, 0755, true, DirectoryNeeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asNobody && geteuid() != 0) {
      std::printf("skipped %s: starting as another user needs root\n", c.name);
      continue;
    }
    // The case before left the file read-only, which only root could write over.
    chmod(program_.c_str(), 0644);
    Write(file);
    ASSERT_EQ(chmod(program_.c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(dir.c_str(), c.dirMode), 0);
    const bool asNobody = c.asNobody;
    const std::string path = dir;
    const std::string program = program_;
    ChildResult r = RunInChild([asNobody, path, program] {
      // Status 90 marks a failed switch of user and fails the check for 5 below. Status 77 means
      // that the new user cannot reach the directory at all, and the parent then passes over the
      // case.
      if (asNobody && !BecomeNobody()) _exit(90);
      // The temporary directories above may be closed to other users.
      if (asNobody && access(path.c_str(), X_OK) != 0) _exit(77);
      LoadSettings(program);
    });
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    if (r.status == 77) continue;
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, Report(5, "LoadSettings"));
    EXPECT_EQ(r.err, "varnok: " + c.line + "\n");
    EXPECT_EQ(Read(), file);
  }
}

// Root saving another user's copy leaves it that user's, with its permissions.
TEST_F(SettingsStore, SaveByRootKeepsTheOwnerGroupAndModeOfTheProgramFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  Write(Cat({ExampleImage(), Picture()}));
  ASSERT_EQ(chown(program_.c_str(), Nobody, Nobody), 0);
  ASSERT_EQ(chmod(program_.c_str(), 0754), 0);
  SetTables(Pattern(SettingsBlockSize, 5));
  // Runs in the test process, as root. The replacement file is created by root, so its owner and
  // group match the old file only if the save carries them over.
  SaveSettings(program_);
  struct stat st;
  ASSERT_EQ(stat(program_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, Nobody);
  EXPECT_EQ(st.st_gid, Nobody);
  EXPECT_EQ(st.st_mode & 07777, 0754u);
  EXPECT_EQ(Read(), Cat({ExampleImage(), Picture(), Pattern(SettingsBlockSize, 5)}));
}

TEST_F(SettingsStore, SaveOnAFullDiskLeavesTheProgramFileAndNoTemporaryFile) {
  const Bytes file = Cat({ExampleImage(), Picture(), Pattern(SettingsBlockSize, 3), Pattern(9000, 4)});
  // The size limit cuts the new copy in the bytes before the block, in the block, behind it.
  const rlim_t limits[] = {1000, ExampleOffset + 100, ExampleOffset + SettingsBlockSize + 4000};
  for (rlim_t limit : limits) {
    SCOPED_TRACE(limit);
    Write(file);
    ChildResult r = RunInChild([this, limit] {
      // Set in the child, because a lowered hard limit stays for the rest of a process and would
      // also stop the parent from writing its fixtures. Exceeding the limit raises SIGXFSZ, which
      // by default kills the process, so status 101 is reached only if that signal is kept from
      // doing so.
      struct rlimit rl = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(99);
      SetTables(Pattern(SettingsBlockSize, 55));
      SaveSettings(program_);
    });
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.out, Report(101, "SaveSettings"));
    EXPECT_EQ(Read(), file);
    EXPECT_EQ(DirectoryEntries(dir_.path()), std::vector<std::string>{"varnok"});
  }
}

TEST_F(SettingsStore, ManySavesLeakNoDescriptorAndEqualOneSave) {
  const Bytes start = Cat({ExampleImage(), Picture(), Pattern(SettingsBlockSize, 1), Pattern(300, 2)});
  const std::string once = dir_.file("once");
  WriteFileBytes(once, start);
  Write(start);
  const Bytes tables = Pattern(SettingsBlockSize, 31);
  SetTables(tables);

  SaveSettings(once);
  // Counted after a first save, so that a descriptor opened once and then kept would not look like
  // a leak.
  const int before = OpenDescriptors();
  for (int i = 0; i < 2000; ++i) SaveSettings(program_);
  EXPECT_EQ(OpenDescriptors(), before);
  // 2000 saves must give the same bytes as one: the 300 bytes behind the block are neither
  // repeated nor moved.
  EXPECT_EQ(Read(), ReadFileBytes(once));
  EXPECT_EQ(DirectoryEntries(dir_.path()), (std::vector<std::string>{"once", "varnok"}));
}

// Runs twice: here it starts a copy of this very executable, made into a program file,
// which then saves into itself while it runs.
TEST(ProgramFile, SavesReplaceTheRunningExecutable) {
  // The variable tells the two runs apart: it is set only for the started copy and holds the path
  // that the copy should find for itself.
  const char* role = std::getenv("VARNOK_SELF_SAVE");
  if (role) {
    // Resolved before the first save. Once the file has been replaced, the /proc/self/exe link no
    // longer gives a usable path, as the check further down shows.
    const std::string own = ResolveProgramFile("argument-zero-is-not-used");
    EXPECT_EQ(own, role);
    LoadSettings(own);
    EXPECT_EQ(CurrentTables(), DefaultTables());
    SetTables(Pattern(SettingsBlockSize, 17));
    SaveSettings(own);
    // The running image is the old, unlinked file; the path names the new one.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/exe").string(), own + " (deleted)");
    // The second save must work from the file now at the path, not from the running image. The
    // parent looks for this pattern at the end.
    SetTables(Pattern(SettingsBlockSize, 18));
    SaveSettings(own);
    // Failed expectations in this run make the copy exit with a nonzero status, which is how the
    // parent learns of them.
    return;
  }
  TempDir dir;
  const std::string copy = dir.file("varnok");
  // The loader ignores bytes behind the ELF image, so the copy still runs with the picture, and
  // later the block, appended.
  const Bytes start = Cat({ReadFileBytes("/proc/self/exe"), Picture()});
  WriteFileBytes(copy, start);
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  // Puts the parent's buffered output ahead of what the copy prints.
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("VARNOK_SELF_SAVE", copy.c_str(), 1);
    execl(copy.c_str(), copy.c_str(), "--gtest_filter=ProgramFile.SavesReplaceTheRunningExecutable",
          static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit keeps the forked process from going on with the parent's
    // checks and cleanup.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // One block behind the unchanged start, holding the second pattern: the later save replaced the
  // first block and did not append another.
  EXPECT_EQ(ReadFileBytes(copy), Cat({start, Pattern(SettingsBlockSize, 18)}));
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"varnok"});
}

}  // namespace
