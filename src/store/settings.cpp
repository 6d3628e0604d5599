/*
 * Reads and rewrites the three rule tables held as one block inside the program file. The block's
 * place is worked out afresh from the image end on each call, so no offset is kept between calls.
 * Loading fills the working tables; saving stages a full new copy from them and then commits it.
 */
#include "store/settings.h"

#include "base/files.h"
#include "base/runtime_error.h"
#include "rules/tables.h"
#include "store/image_end.h"
#include "store/program_layout.h"

namespace {

constexpr const char* SavePlace = "SaveSettings";

// The settings block of an open program file into tables; false when it has none.
bool ReadSettingsBlock(InputFile& file, TablesImage& tables) {
  const uint64_t offset = SettingsOffset(ImageEndOf(file));
  // A file ending exactly at the offset has no block yet; any other size goes on to the exact
  // read.
  if (file.size == offset) return false;
  ReadInputExactly(file, tables.data(), tables.size(), offset);
  return true;
}

}  // namespace

std::string ResolveProgramFile(const char* argv0) { return OwnProgramPath(argv0); }

uint32_t ImageEnd(const std::string& programFile) {
  InputFile file;
  OpenInput(file, programFile, "ImageEnd");
  const uint32_t end = ImageEndOf(file);
  CloseInput(file);
  return end;
}

void LoadSettings(const std::string& programFile, bool forSave) {
  constexpr const char* place = "LoadSettings";
  InputFile file;
  OpenInput(file, programFile, place);
  if (forSave) CheckReplaceable(programFile, place, CheckTime::Start);
  // Read whole before the tables change: a cut-short block never half-fills them.
  TablesImage block;
  const bool stored = ReadSettingsBlock(file, block);
  CloseInput(file);
  if (stored)
    SetWorkingTables(block);
  else
    RestoreDefaults();
}

TablesImage StoredTables(const std::string& programFile) {
  InputFile file;
  OpenInput(file, programFile, SavePlace);
  TablesImage tables;
  if (!ReadSettingsBlock(file, tables)) tables = DefaultTables();
  CloseInput(file);
  return tables;
}

// Leaves the program file itself untouched; the caller must still commit the copy.
void StageSettings(const std::string& programFile, Replacement& copy, bool sync) {
  InputFile in;
  OpenInput(in, programFile, SavePlace);
  CheckReplaceable(programFile, SavePlace, CheckTime::Save);
  const uint64_t offset = SettingsOffset(ImageEndOf(in));
  const uint64_t blockEnd = offset + SettingsSize;

  // A complete new copy: the bytes before the block, the tables, the bytes behind it.
  BeginReplacement(copy, programFile, TargetKind::ProgramFile, sync, SavePlace);
  CopyIntoReplacement(in, copy, 0, offset);
  // The order infantry, vehicles, buildings is the stored layout, which the loader reads back as
  // one image.
  WriteReplacement(copy, InfantryBlock().data(), InfantryBlockSize);
  WriteReplacement(copy, VehicleBlock().data(), VehicleBlockSize);
  WriteReplacement(copy, BuildingBlock().data(), BuildingBlockSize);
  // With no block stored, the size equals offset and is below blockEnd; the test then keeps the
  // unsigned subtraction from wrapping. A file 20 bytes longer than blockEnd keeps those 20.
  if (in.size > blockEnd) CopyIntoReplacement(in, copy, blockEnd, in.size - blockEnd);
  CloseInput(in);
  FinishReplacement(copy);
}

void SaveSettings(const std::string& programFile) { SaveSettingsFile(programFile, true); }

void SaveSettingsFile(const std::string& programFile, bool sync) {
  Replacement copy;
  StageSettings(programFile, copy, sync);
  CommitReplacement(copy);
}
