#include "rules/fields.h"

#include <cstring>
#include <iterator>

namespace {

constexpr CategoryInfo Infos[CategoryCount] = {
    {"infantry", InfantryCount, sizeof(InfantryRecord), 0},
    {"vehicle", VehicleCount, sizeof(VehicleRecord), InfantryBlockSize},
    {"building", BuildingCount, sizeof(BuildingRecord), InfantryBlockSize + VehicleBlockSize},
};

static_assert(offsetof(InfantryRecord, Prerequisite2) == offsetof(InfantryRecord, Prerequisite1) + 2 &&
              offsetof(VehicleRecord, Prerequisite2) == offsetof(VehicleRecord, Prerequisite1) + 2 &&
              offsetof(BuildingRecord, Prerequisite2) == offsetof(BuildingRecord, Prerequisite1) + 2);

// Every byte of each record belongs to exactly one field.
constexpr bool CoversRecords() {
  for (int c = 0; c < CategoryCount; ++c) {
    size_t bytes = 0;
    for (const RecordField& field : FieldTable)
      if (field.offset[c] != NoOffset)
        bytes += field.kind == FieldKind::Prerequisites ? 4 : WidthOf(field.kind);
    if (bytes != Infos[c].recordSize) return false;
  }
  return true;
}
static_assert(CoversRecords());
static_assert(std::size(FieldTable) <= MaxRecordFields);

}  // namespace

const std::span<const RecordField> RecordFields{FieldTable};

size_t FieldIndex(const RecordField& field) { return static_cast<size_t>(&field - FieldTable); }

bool IsCompleteSection(Category category, const FieldSet& given) {
  for (const RecordField& field : FieldTable)
    if (HasField(field, category) && AlwaysWritten(field.kind) && !given[FieldIndex(field)]) return false;
  return true;
}

bool ZeroByAbsence(const RecordField& field, Category category, const FieldSet& given) {
  return HasField(field, category) && !given[FieldIndex(field)] && OmittedWhenZero(field.kind) &&
         IsCompleteSection(category, given);
}

const char* const ArmourWords[ArmourKinds] = {nullptr, "none", "wood", "light", "heavy", "concrete"};
const char* const OwnerWords[OwnerKinds] = {"soviet", "allies", "allies,soviet"};
const char* const OwnerLetters[OwnerKinds] = {"S", "A", "A,S"};

const char* KindWord(FieldKind kind, int16_t value) {
  switch (kind) {
    case FieldKind::Switch: return YesNoTexts[value != 0 ? 1 : 0];  // any non-zero byte counts as yes
    case FieldKind::Armour: return value >= 1 && value < ArmourKinds ? ArmourWords[value] : nullptr;
    case FieldKind::Owner: return value >= 0 && value < OwnerKinds ? OwnerWords[value] : nullptr;
    default: return nullptr;
  }
}

bool NoLineFor(FieldKind kind, int16_t value, int16_t second) {
  switch (kind) {
    case FieldKind::PositiveNumber: return value <= 0;
    case FieldKind::Weapon: return WeaponIndex(value) == 0;
    case FieldKind::Prerequisites: return BuildingIndex(value) == 0 && BuildingIndex(second) == 0;
    case FieldKind::Armour:
    case FieldKind::Owner: return KindWord(kind, value) == nullptr;
    default: return false;
  }
}

const CategoryInfo& InfoOf(Category category) { return Infos[static_cast<int>(category)]; }

std::string_view SectionName(Category category, int i) {
  switch (category) {
    case Category::Infantry: {
      std::string_view header = InfantrySections[i];
      return header.substr(1, header.size() - 2);
    }
    case Category::Vehicle: {
      std::string_view header = VehicleSections[i];
      return header.substr(1, header.size() - 2);
    }
    case Category::Building:
      return BuildingCodes[i];
  }
  return {};
}

const char* ObjectTitle(Category category, int i) {
  switch (category) {
    case Category::Infantry: return InfantryTitles[i];
    case Category::Vehicle: return VehicleTitles[i];
    case Category::Building: return BuildingTitles[i];
  }
  return "";
}

int16_t ReadField(const uint8_t* record, FieldRef field) {
  if (field.width == 1) return record[field.offset];
  return *reinterpret_cast<const I16*>(record + field.offset);
}

void WriteField(uint8_t* record, FieldRef field, int16_t value) {
  if (field.width == 1)
    record[field.offset] = static_cast<uint8_t>(value);
  else
    *reinterpret_cast<I16*>(record + field.offset) = value;
}

TablesImage WorkingTables() {
  TablesImage tables;
  std::memcpy(tables.data(), InfantryBlock().data(), InfantryBlockSize);
  std::memcpy(tables.data() + InfantryBlockSize, VehicleBlock().data(), VehicleBlockSize);
  std::memcpy(tables.data() + InfantryBlockSize + VehicleBlockSize, BuildingBlock().data(), BuildingBlockSize);
  return tables;
}

void SetWorkingTables(const TablesImage& tables) {
  std::memcpy(InfantryBlock().data(), tables.data(), InfantryBlockSize);
  std::memcpy(VehicleBlock().data(), tables.data() + InfantryBlockSize, VehicleBlockSize);
  std::memcpy(BuildingBlock().data(), tables.data() + InfantryBlockSize + VehicleBlockSize, BuildingBlockSize);
}

TablesImage DefaultTables() {
  TablesImage tables;
  std::memcpy(tables.data(), &DefaultInfantry[1], InfantryBlockSize);
  std::memcpy(tables.data() + InfantryBlockSize, &DefaultVehicles[1], VehicleBlockSize);
  std::memcpy(tables.data() + InfantryBlockSize + VehicleBlockSize, &DefaultBuildings[1], BuildingBlockSize);
  return tables;
}

uint8_t* RecordIn(TablesImage& tables, Category category, int i) {
  const CategoryInfo& info = InfoOf(category);
  return tables.data() + info.blockOffset + static_cast<size_t>(i - 1) * info.recordSize;
}

const uint8_t* RecordIn(const TablesImage& tables, Category category, int i) {
  const CategoryInfo& info = InfoOf(category);
  return tables.data() + info.blockOffset + static_cast<size_t>(i - 1) * info.recordSize;
}
