#include "rules/fields.h"

#include <cstring>
#include <iterator>

namespace {

constexpr CategoryInfo Infos[CategoryCount] = {
    {"infantry", InfantryCount, sizeof(InfantryRecord), 0},
    {"vehicle", VehicleCount, sizeof(VehicleRecord), InfantryBlockSize},
    {"building", BuildingCount, sizeof(BuildingRecord), InfantryBlockSize + VehicleBlockSize},
};

#define I(name) static_cast<int8_t>(offsetof(InfantryRecord, name))
#define V(name) static_cast<int8_t>(offsetof(VehicleRecord, name))
#define B(name) static_cast<int8_t>(offsetof(BuildingRecord, name))
constexpr int8_t None = NoOffset;
using K = FieldKind;

// clang-format off
constexpr RecordField Fields[] = {
  {"Ammo",         K::Number,         {I(Ammo),          V(Ammo),          B(Ammo)}},
  {"Armor",        K::Armour,         {I(Armor),         V(Armor),         B(Armor)}},
  {"Cloakable",    K::Switch,         {I(Cloakable),     V(Cloakable),     None}},
  {"Cost",         K::Number,         {I(Cost),          V(Cost),          B(Cost)}},
  {"Explodes",     K::Switch,         {I(Explodes),      V(Explodes),      B(Explodes)}},
  {"GuardRange",   K::Number,         {I(GuardRange),    V(GuardRange),    None}},
  {"Invisible",    K::Switch,         {I(Invisible),     V(Invisible),     None}},
  {"Owner",        K::Owner,          {I(Owner),         V(Owner),         B(Owner)}},
  {"Points",       K::Number,         {I(Points),        V(Points),        B(Points)}},
  {"Prerequisite", K::Prerequisites,  {I(Prerequisite1), V(Prerequisite1), B(Prerequisite1)}},
  {"Primary",      K::Weapon,         {I(Primary),       V(Primary),       B(Primary)}},
  {"Secondary",    K::Weapon,         {I(Secondary),     V(Secondary),     B(Secondary)}},
  {"ROT",          K::PositiveNumber, {I(ROT),           V(ROT),           B(ROT)}},
  {"Reload",       K::PositiveNumber, {I(Reload),        V(Reload),        None}},
  {"Selfhealing",  K::Switch,         {I(Selfhealing),   V(Selfhealing),   B(Selfhealing)}},
  {"Sight",        K::Number,         {I(Sight),         V(Sight),         B(Sight)}},
  {"Strength",     K::Number,         {I(Strength),      V(Strength),      B(Strength)}},
  {"TechLevel",    K::Number,         {I(TechLevel),     V(TechLevel),     B(TechLevel)}},
  {"Sensors",      K::Switch,         {I(Sensors),       V(Sensors),       B(Sensors)}},
  {"DoubleOwned",  K::Switch,         {I(DoubleOwned),   V(DoubleOwned),   None}},
  {"C4",           K::Switch,         {I(C4),            None,             None}},
  {"FraidyCat",    K::Switch,         {I(FraidyCat),     None,             None}},
  {"Infiltrate",   K::Switch,         {I(Infiltrate),    None,             None}},
  {"IsCanine",     K::Switch,         {I(IsCanine),      None,             None}},
  {"Passengers",   K::Number,         {None,             V(Passengers),    None}},
  {"Speed",        K::Number,         {I(Speed),         V(Speed),         None}},
  {"BaseNormal",   K::Switch,         {None,             None,             B(BaseNormal)}},
  {"Adjacent",     K::Number,         {None,             None,             B(Adjacent)}},
  {"Bib",          K::Switch,         {None,             None,             B(Bib)}},
  {"Capturable",   K::Switch,         {None,             None,             B(Capturable)}},
  {"Crewed",       K::Switch,         {None,             None,             B(Crewed)}},
  {"Power",        K::Number,         {None,             None,             B(Power)}},
  {"Powered",      K::Switch,         {None,             None,             B(Powered)}},
  {"Repairable",   K::Switch,         {None,             None,             B(Repairable)}},
  {"Storage",      K::Number,         {None,             None,             B(Storage)}},
  {"Unsellable",   K::Switch,         {None,             None,             B(Unsellable)}},
  {"WaterBound",   K::Switch,         {None,             None,             B(WaterBound)}},
};
// clang-format on
#undef I
#undef V
#undef B

static_assert(offsetof(InfantryRecord, Prerequisite2) == offsetof(InfantryRecord, Prerequisite1) + 2 &&
              offsetof(VehicleRecord, Prerequisite2) == offsetof(VehicleRecord, Prerequisite1) + 2 &&
              offsetof(BuildingRecord, Prerequisite2) == offsetof(BuildingRecord, Prerequisite1) + 2);

// Every byte of each record belongs to exactly one field.
constexpr bool CoversRecords() {
  for (int c = 0; c < CategoryCount; ++c) {
    size_t bytes = 0;
    for (const RecordField& field : Fields)
      if (field.offset[c] != NoOffset)
        bytes += field.kind == FieldKind::Prerequisites ? 4 : WidthOf(field.kind);
    if (bytes != Infos[c].recordSize) return false;
  }
  return true;
}
static_assert(CoversRecords());
static_assert(std::size(Fields) <= MaxRecordFields);

}  // namespace

const std::span<const RecordField> RecordFields{Fields};

size_t FieldIndex(const RecordField& field) { return static_cast<size_t>(&field - Fields); }

bool IsCompleteSection(Category category, const FieldSet& given) {
  for (const RecordField& field : Fields)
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

FieldRef RefOf(const RecordField& field, Category category) {
  return {static_cast<uint8_t>(field.offset[static_cast<int>(category)]), WidthOf(field.kind)};
}

FieldRef SecondRef(FieldRef first) { return {static_cast<uint8_t>(first.offset + 2), 2}; }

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
