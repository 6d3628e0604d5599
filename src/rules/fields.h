// The record fields described once: INI key, kind and where each category keeps it. The
// RULES.INI writer, the RULES.INI reader and the spreadsheet reader and writer walk this
// table; the property pages reach fields through the same FieldRef.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "rules/field_kinds.h"
#include "rules/tables.h"

enum class Category : uint8_t { Infantry, Vehicle, Building };
constexpr int CategoryCount = 3;
constexpr Category AllCategories[CategoryCount] = {Category::Infantry, Category::Vehicle, Category::Building};

struct CategoryInfo {
  const char* word;  // "infantry", "vehicle", "building"
  int count;         // objects, 1..count
  size_t recordSize;
  size_t blockOffset;  // where its table starts in the settings block
};
const CategoryInfo& InfoOf(Category category);

// The section name of object i without brackets ("DOG", "1TNK", "IRON").
std::string_view SectionName(Category category, int i);
// The title the lists show.
const char* ObjectTitle(Category category, int i);

// A field of a packed record: its byte offset and width (1 for U8, 2 for I16).
struct FieldRef {
  uint8_t offset;
  uint8_t width;
};

constexpr int8_t NoOffset = -1;

struct RecordField {
  const char* key;
  FieldKind kind;
  int8_t offset[CategoryCount];  // NoOffset: the category has no such field
};

// The table itself; the property pages look their fields up in it while compiling.
#define I(name) static_cast<int8_t>(offsetof(InfantryRecord, name))
#define V(name) static_cast<int8_t>(offsetof(VehicleRecord, name))
#define B(name) static_cast<int8_t>(offsetof(BuildingRecord, name))
// clang-format off
inline constexpr RecordField FieldTable[] = {
  {"Ammo",         FieldKind::Number,         {I(Ammo),           V(Ammo),           B(Ammo)}},
  {"Armor",        FieldKind::Armour,         {I(Armor),          V(Armor),          B(Armor)}},
  {"Cloakable",    FieldKind::Switch,         {I(Cloakable),      V(Cloakable),      NoOffset}},
  {"Cost",         FieldKind::Number,         {I(Cost),           V(Cost),           B(Cost)}},
  {"Explodes",     FieldKind::Switch,         {I(Explodes),       V(Explodes),       B(Explodes)}},
  {"GuardRange",   FieldKind::Number,         {I(GuardRange),     V(GuardRange),     NoOffset}},
  {"Invisible",    FieldKind::Switch,         {I(Invisible),      V(Invisible),      NoOffset}},
  {"Owner",        FieldKind::Owner,          {I(Owner),          V(Owner),          B(Owner)}},
  {"Points",       FieldKind::Number,         {I(Points),         V(Points),         B(Points)}},
  {"Prerequisite", FieldKind::Prerequisites,  {I(Prerequisite1),  V(Prerequisite1),  B(Prerequisite1)}},
  {"Primary",      FieldKind::Weapon,         {I(Primary),        V(Primary),        B(Primary)}},
  {"Secondary",    FieldKind::Weapon,         {I(Secondary),      V(Secondary),      B(Secondary)}},
  {"ROT",          FieldKind::PositiveNumber, {I(ROT),            V(ROT),            B(ROT)}},
  {"Reload",       FieldKind::PositiveNumber, {I(Reload),         V(Reload),         NoOffset}},
  {"Selfhealing",  FieldKind::Switch,         {I(Selfhealing),    V(Selfhealing),    B(Selfhealing)}},
  {"Sight",        FieldKind::Number,         {I(Sight),          V(Sight),          B(Sight)}},
  {"Strength",     FieldKind::Number,         {I(Strength),       V(Strength),       B(Strength)}},
  {"TechLevel",    FieldKind::Number,         {I(TechLevel),      V(TechLevel),      B(TechLevel)}},
  {"Sensors",      FieldKind::Switch,         {I(Sensors),        V(Sensors),        B(Sensors)}},
  {"DoubleOwned",  FieldKind::Switch,         {I(DoubleOwned),    V(DoubleOwned),    NoOffset}},
  {"C4",           FieldKind::Switch,         {I(C4),             NoOffset,          NoOffset}},
  {"FraidyCat",    FieldKind::Switch,         {I(FraidyCat),      NoOffset,          NoOffset}},
  {"Infiltrate",   FieldKind::Switch,         {I(Infiltrate),     NoOffset,          NoOffset}},
  {"IsCanine",     FieldKind::Switch,         {I(IsCanine),       NoOffset,          NoOffset}},
  {"Passengers",   FieldKind::Number,         {NoOffset,          V(Passengers),     NoOffset}},
  {"Speed",        FieldKind::Number,         {I(Speed),          V(Speed),          NoOffset}},
  {"BaseNormal",   FieldKind::Switch,         {NoOffset,          NoOffset,          B(BaseNormal)}},
  {"Adjacent",     FieldKind::Number,         {NoOffset,          NoOffset,          B(Adjacent)}},
  {"Bib",          FieldKind::Switch,         {NoOffset,          NoOffset,          B(Bib)}},
  {"Capturable",   FieldKind::Switch,         {NoOffset,          NoOffset,          B(Capturable)}},
  {"Crewed",       FieldKind::Switch,         {NoOffset,          NoOffset,          B(Crewed)}},
  {"Power",        FieldKind::Number,         {NoOffset,          NoOffset,          B(Power)}},
  {"Powered",      FieldKind::Switch,         {NoOffset,          NoOffset,          B(Powered)}},
  {"Repairable",   FieldKind::Switch,         {NoOffset,          NoOffset,          B(Repairable)}},
  {"Storage",      FieldKind::Number,         {NoOffset,          NoOffset,          B(Storage)}},
  {"Unsellable",   FieldKind::Switch,         {NoOffset,          NoOffset,          B(Unsellable)}},
  {"WaterBound",   FieldKind::Switch,         {NoOffset,          NoOffset,          B(WaterBound)}},
};
// clang-format on
#undef I
#undef V
#undef B

// Every field in the order of the lines of a section; each category's own order is this
// order with the fields it has not left out.
extern const std::span<const RecordField> RecordFields;

constexpr bool HasField(const RecordField& field, Category category) {
  return field.offset[static_cast<int>(category)] != NoOffset;
}
// The field's place in a record of category (the first of its values where it has two).
constexpr FieldRef RefOf(const RecordField& field, Category category) {
  return {static_cast<uint8_t>(field.offset[static_cast<int>(category)]), CodecOf(field.kind).width};
}
// A field's second value follows its first.
constexpr FieldRef SecondRef(FieldRef first) { return {static_cast<uint8_t>(first.offset + first.width), first.width}; }
// The bytes of all of a field's values.
constexpr size_t ValueBytes(FieldKind kind) { return size_t{CodecOf(kind).width} * CodecOf(kind).values; }

// Declared only: a lookup of a key the table has not stops the build.
const RecordField& NoSuchField();
// The field with an INI key, for tables that name their fields while compiling.
constexpr const RecordField& FieldNamed(std::string_view key) {
  for (const RecordField& field : FieldTable)
    if (key == field.key) return field;
  return NoSuchField();
}

int16_t ReadField(const uint8_t* record, FieldRef field);
void WriteField(uint8_t* record, FieldRef field, int16_t value);
// All of a field's values in a record of category.
FieldValue ReadValue(const uint8_t* record, const RecordField& field, Category category);
void StoreValue(uint8_t* record, const RecordField& field, Category category, FieldValue value);

// Which of RecordFields a section gives, by position in RecordFields.
constexpr size_t MaxRecordFields = 40;
using FieldSet = std::bitset<MaxRecordFields>;
size_t FieldIndex(const RecordField& field);

// A section is complete for its category when it gives every key the writer always writes
// for it. Only in a complete section does an absent key of a zeroByAbsence kind mean 0; in a partial
// one ("only my changes") an absent key keeps its value.
bool IsCompleteSection(Category category, const FieldSet& given);
// Whether the absent field means 0 in a section that gives the keys in given.
bool ZeroByAbsence(const RecordField& field, Category category, const FieldSet& given);

// The three tables as one image of the settings block.
using TablesImage = std::array<uint8_t, SettingsBlockSize>;
TablesImage WorkingTables();
void SetWorkingTables(const TablesImage& tables);
TablesImage DefaultTables();
uint8_t* RecordIn(TablesImage& tables, Category category, int i);
const uint8_t* RecordIn(const TablesImage& tables, Category category, int i);
