#include "store/settings.h"

#include <algorithm>

#include "base/files.h"
#include "base/runtime_error.h"
#include "rules/tables.h"
#include "screen/picture.h"
#include "store/image_end.h"

namespace {

std::string ProgramPath;

constexpr const char* SavePlace = "SaveSettings";

uint8_t CopyBuffer[65536];

void CopyStretch(InputFile& in, Replacement& out, uint64_t offset, uint64_t len) {
  while (len > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(len, sizeof CopyBuffer));
    ReadInputExactly(in, CopyBuffer, chunk, offset);
    WriteReplacement(out, CopyBuffer, chunk);
    offset += chunk;
    len -= chunk;
  }
}

}  // namespace

void SetProgramFile(const std::string& path) { ProgramPath = path; }
const std::string& ProgramFile() { return ProgramPath; }

std::string ResolveProgramFile(const char* argv0) { return OwnProgramPath(argv0); }

uint32_t ImageEnd() {
  InputFile file;
  OpenInput(file, ProgramPath, "ImageEnd");
  const uint32_t end = ImageEndOf(file);
  CloseInput(file);
  return end;
}

namespace {

// The settings block of an open program file into tables; false when it has none.
bool ReadSettingsBlock(InputFile& file, TablesImage& tables) {
  const uint64_t offset = uint64_t{ImageEndOf(file)} + PictureSize;
  if (file.size == offset) return false;
  ReadInputExactly(file, tables.data(), tables.size(), offset);
  return true;
}

}  // namespace

void LoadSettings(bool forSave) {
  constexpr const char* place = "LoadSettings";
  InputFile file;
  OpenInput(file, ProgramPath, place);
  if (forSave) CheckReplaceable(ProgramPath, place, CheckTime::Start);
  // Read whole before the tables change: a cut-short block never half-fills them.
  TablesImage block;
  const bool stored = ReadSettingsBlock(file, block);
  CloseInput(file);
  if (stored)
    SetWorkingTables(block);
  else
    RestoreDefaults();
}

TablesImage StoredTables() {
  InputFile file;
  OpenInput(file, ProgramPath, SavePlace);
  TablesImage tables;
  if (!ReadSettingsBlock(file, tables)) tables = DefaultTables();
  CloseInput(file);
  return tables;
}

void StageSettings(Replacement& copy, bool sync) {
  InputFile in;
  OpenInput(in, ProgramPath, SavePlace);
  CheckReplaceable(ProgramPath, SavePlace, CheckTime::Save);
  const uint64_t offset = uint64_t{ImageEndOf(in)} + PictureSize;
  const uint64_t blockEnd = offset + SettingsBlockSize;

  // A complete new copy: the bytes before the block, the tables, the bytes behind it.
  BeginReplacement(copy, ProgramPath, TargetKind::ProgramFile, sync, SavePlace);
  CopyStretch(in, copy, 0, offset);
  WriteReplacement(copy, InfantryBlock().data(), InfantryBlockSize);
  WriteReplacement(copy, VehicleBlock().data(), VehicleBlockSize);
  WriteReplacement(copy, BuildingBlock().data(), BuildingBlockSize);
  if (in.size > blockEnd) CopyStretch(in, copy, blockEnd, in.size - blockEnd);
  CloseInput(in);
  FinishReplacement(copy);
}

void SaveSettings() { SaveSettingsFile(true); }

void SaveSettingsFile(bool sync) {
  Replacement copy;
  StageSettings(copy, sync);
  CommitReplacement(copy);
}
