// The image end of Windows program files (PE) and the settings store on them, against
// fixture files and the linked program. Runs on every platform, under Wine as well.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rules/tables.h"
#include "store/program_layout.h"
#include "store/settings.h"
#include "support/bytes.h"
#include "support/files.h"

namespace {

// File offset and byte count of one section's raw data; zeros in both stand for a section that
// keeps nothing in the file.
struct PeSection {
  uint32_t rawPointer, rawSize;
};

// The cases below fill this by position, so reordering the fields would silently change them.
struct PeLayout {
  bool pe32Plus = true;
  uint32_t sizeOfHeaders = 0x400;
  std::vector<PeSection> sections;
  uint32_t symbolTable = 0, symbolCount = 0, stringTableLength = 0;
  // Size of the whole file, which may run past the image end so that a test can tell the two
  // apart.
  size_t length = 0;
};

constexpr uint32_t NewHeader = 0x80;  // e_lfanew
// The DOS stub's end by the MZ formula: 1 page of 0x90 bytes.
constexpr uint32_t StubEnd = 0x90;

// A PE file: MZ header with a stub size, the PE header at 0x80, the section table behind
// the optional header, a string table length behind the symbols, everything else filler.
Bytes PeImage(const PeLayout& l) {
  // The length must reach past the section table and, with symbols, past the 4-byte string table
  // length, because the writes below assume that room.
  Bytes b = Pattern(l.length, 5);
  const size_t optionalSize = l.pe32Plus ? 240 : 224;
  const size_t sections = NewHeader + 24 + optionalSize;
  // Clears the filler from the headers and the section table, so that fields not set below read as
  // zero.
  std::fill(b.begin(), b.begin() + static_cast<long>(std::min(b.size(), sections + 40 * l.sections.size())), 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put16(b, 2, StubEnd);
  Put16(b, 4, 1);
  Put32(b, 0x3C, NewHeader);
  std::memcpy(b.data() + NewHeader, "PE\0\0", 4);
  Put16(b, NewHeader + 4, l.pe32Plus ? 0x8664 : 0x14C);
  Put16(b, NewHeader + 6, static_cast<uint32_t>(l.sections.size()));
  Put32(b, NewHeader + 12, l.symbolTable);
  Put32(b, NewHeader + 16, l.symbolCount);
  Put16(b, NewHeader + 20, static_cast<uint32_t>(optionalSize));
  Put16(b, NewHeader + 24, l.pe32Plus ? 0x20B : 0x10B);
  // SizeOfHeaders sits 60 bytes into the optional header in both PE32 and PE32+, so one offset
  // serves both.
  Put32(b, NewHeader + 24 + 60, l.sizeOfHeaders);
  for (size_t i = 0; i < l.sections.size(); ++i) {
    Put32(b, sections + 40 * i + 16, l.sections[i].rawSize);
    Put32(b, sections + 40 * i + 20, l.sections[i].rawPointer);
  }
  // Each symbol record takes 18 bytes and the string table follows directly; a symbolTable of 0
  // means there is neither.
  if (l.symbolTable != 0) Put32(b, l.symbolTable + 18 * l.symbolCount, l.stringTableLength);
  return b;
}

// Works on its own copy, so one fixture can be cut at several places.
Bytes Cut(Bytes b, size_t length) {
  b.resize(length);
  return b;
}

struct ImageEndCase {
  const char* name;
  Bytes file;
  uint32_t end;  // expected when code is 0
  // 0 when ImageEnd returns, otherwise the exit status the process must end with.
  int code;
};

std::vector<ImageEndCase> PeCases() {
  // The last section ends at 0x600 + 0x1000 = 0x1600, and the remaining 0x100 bytes must not
  // count.
  const PeLayout twoSections{true, 0x400, {{0x400, 0x200}, {0x600, 0x1000}}, 0, 0, 0, 0x1700};
  // The string table length includes its own four bytes: 0x700 + 3 * 18 + 0x30 = 0x766, short of
  // the 0x800 in the file.
  const PeLayout withSymbols{true, 0x400, {{0x400, 0x200}, {0x600, 0x100}}, 0x700, 3, 0x30, 0x800};
  Bytes notPe = PeImage(twoSections);
  std::memcpy(notPe.data() + NewHeader, "NE\0\0", 4);
  Bytes newHeaderPastEnd = PeImage(twoSections);
  // 0x10000 lies beyond the 0x1700 bytes of the file, so the end has to come from the MZ fields
  // instead.
  Put32(newHeaderPastEnd, 0x3C, 0x10000);
  return {
      {"SectionDataLast", PeImage(twoSections), 0x1600, 0},
      {"SymbolAndStringTableLast", PeImage(withSymbols), 0x700 + 3 * 18 + 0x30, 0},
      {"EmptyStringTable", PeImage({true, 0x400, {{0x400, 0x200}}, 0x600, 2, 4, 0x700}), 0x600 + 36 + 4, 0},
      {"HeadersLast", PeImage({true, 0x800, {{0, 0}, {0x400, 0x100}}, 0, 0, 0, 0x900}), 0x800, 0},
      {"Pe32SectionDataLast", PeImage({false, 0x200, {{0x200, 0x300}}, 0, 0, 0, 0x600}), 0x500, 0},
      {"CutInsideTheCoffHeader", Cut(PeImage(twoSections), NewHeader + 10), 0, 100},
      {"CutInsideTheSectionTable", Cut(PeImage(twoSections), NewHeader + 24 + 240 + 50), 0, 100},
      {"StringTableLengthPastEnd", Cut(PeImage(withSymbols), 0x700 + 3 * 18 + 2), 0, 100},
      {"MzWithoutPeHeader", notPe, StubEnd, 0},
      {"MzNewHeaderPastEnd", newHeaderPastEnd, StubEnd, 0},
      {"MzTooShortForANewHeader", Cut(PeImage(twoSections), 0x30), StubEnd, 0},
  };
}

class PeImageEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.file("varnok.exe");
  }
  TempDir dir_;
  std::string program_;
};

TEST_F(PeImageEnd, FixtureFiles) {
  for (const ImageEndCase& c : PeCases()) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(program_, c.file);
    // A failing ImageEnd ends the process, so EXPECT_EXIT runs it in a child and matches the
    // message on standard error.
    if (c.code == 0)
      EXPECT_EQ(ImageEnd(program_), c.end);
    else
      EXPECT_EXIT(ImageEnd(program_), ::testing::ExitedWithCode(c.code), "cut short");
  }
}

TEST_F(PeImageEnd, LinkedProgramEndsAtItsSizeAndCarriesThePictureThere) {
  // The linked image has nothing appended yet, so its computed end must equal its file size.
  EXPECT_EQ(uint64_t{ImageEnd(VARNOK_IMAGE_FILE)}, std::filesystem::file_size(VARNOK_IMAGE_FILE));
  const uint32_t end = ImageEnd(AssembledProgramPath());
  const Bytes bytes = ReadFileBytes(AssembledProgramPath());
  // Stops the test on a mismatch, since the next check reads six bytes at that end.
  ASSERT_EQ(bytes.size(), uint64_t{end} + PictureSize);
  EXPECT_EQ(std::string(bytes.begin() + end, bytes.begin() + end + 6), "ORBGIF");
}

// A PE file with a symbol table, the picture and the extra bytes some tools append.
TEST_F(PeImageEnd, SettingsBlockLiesBehindThePictureAndSurvivesSaves) {
  // The length is exactly the image end, 0x600 + 4 * 18 + 0x20, so the picture appended below
  // starts right there.
  const Bytes image = PeImage({true, 0x400, {{0x400, 0x200}}, 0x600, 4, 0x20, 0x600 + 72 + 0x20});
  Bytes picture = Pattern(PictureSize, 9);
  std::memcpy(picture.data(), PictureMagic, 6);
  Bytes file = image;
  file.insert(file.end(), picture.begin(), picture.end());
  WriteFileBytes(program_, file);

  LoadSettings(program_);  // exact size: the defaults
  InfantryTable[1].Cost = 1234;
  VehicleTable[2].Cost = 900;
  SaveSettings(program_);
  Bytes saved = ReadFileBytes(program_);
  ASSERT_EQ(saved.size(), file.size() + SettingsBlockSize);
  // Saving may only append: image and picture must stay byte for byte the same.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), saved.begin()));

  // Wipes the edited values from memory, so the costs checked next can only come from the file.
  RestoreDefaults();
  LoadSettings(program_);
  EXPECT_EQ(InfantryTable[1].Cost, 1234);
  EXPECT_EQ(VehicleTable[2].Cost, 900);
  // Saving again with unchanged values must rewrite the existing block rather than append a second
  // one.
  SaveSettings(program_);
  EXPECT_EQ(ReadFileBytes(program_), saved);
  // The tables are shared by the whole process, so the edits must not leak into later tests.
  RestoreDefaults();
}

}  // namespace
