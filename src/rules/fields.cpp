/*
 * Gives access to the object records by field, and decides what a key left out of a section means.
 * A tables image holds the infantry, vehicle and building blocks one after another. RecordIn finds
 * an object's record there, and ReadValue and StoreValue use the field's offset for that category
 * to reach its bytes. The working blocks and the built-in values are copied to or from the image
 * in the same order, so a change of layout must be made in all of these together.
 */
#include "rules/fields.h"

#include <cstring>
#include <iterator>

namespace {

// InfoOf indexes this by Category, so the entries must keep the enum's order. The last number is
// where the block starts in the image.
constexpr CategoryInfo Infos[CategoryCount] = {
    {"infantry", InfantryCount, sizeof(InfantryRecord), 0},
    {"vehicle", VehicleCount, sizeof(VehicleRecord), InfantryBlockSize},
    {"building", BuildingCount, sizeof(BuildingRecord), InfantryBlockSize + VehicleBlockSize},
};

// ReadValue and StoreValue reach the second prerequisite by stepping two bytes from the first,
// which works only while the two are neighbours.
static_assert(offsetof(InfantryRecord, Prerequisite2) == offsetof(InfantryRecord, Prerequisite1) + 2 &&
              offsetof(VehicleRecord, Prerequisite2) == offsetof(VehicleRecord, Prerequisite1) + 2 &&
              offsetof(BuildingRecord, Prerequisite2) == offsetof(BuildingRecord, Prerequisite1) + 2);

// Every byte of each record belongs to exactly one field.
constexpr bool CoversRecords() {
  for (int c = 0; c < CategoryCount; ++c) {
    size_t bytes = 0;
    for (const RecordField& field : FieldTable)
      if (field.offset[c] != NoOffset)
        bytes += ValueBytes(field.kind);
    // Comparing the sums stops the build when a record grows without a matching row in FieldTable.
    if (bytes != Infos[c].recordSize) return false;
  }
  return true;
}
static_assert(CoversRecords());
static_assert(std::size(FieldTable) <= MaxRecordFields);

}  // namespace

const std::span<const RecordField> RecordFields{FieldTable};

// Works by pointer difference, so field must be the element of FieldTable itself, reached directly
// or through RecordFields. A copy would give a meaningless index.
size_t FieldIndex(const RecordField& field) { return static_cast<size_t>(&field - FieldTable); }

bool IsCompleteSection(Category category, const FieldSet& given) {
  // Only numbers and switches count here. A section without a weapon or armour key can still be
  // complete.
  for (const RecordField& field : FieldTable)
    if (HasField(field, category) && CodecOf(field.kind).alwaysWritten && !given[FieldIndex(field)]) return false;
  return true;
}

bool ZeroByAbsence(const RecordField& field, Category category, const FieldSet& given) {
  // With all numbers and switches given, a missing weapon key means 0; with one of them missing it
  // does not. A missing armour or owner key never means 0.
  return HasField(field, category) && !given[FieldIndex(field)] && CodecOf(field.kind).zeroByAbsence &&
         IsCompleteSection(category, given);
}

const CategoryInfo& InfoOf(Category category) { return Infos[static_cast<int>(category)]; }

std::string_view SectionName(Category category, int i) {
  switch (category) {
    case Category::Infantry: {
      std::string_view header = InfantrySections[i];
      // Drops the first and last character of the header, so one of four characters leaves its
      // middle two. Building codes are used whole.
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
  // The byte is read unsigned: 200 comes back as 200, not -56.
  if (field.width == 1) return record[field.offset];
  return *reinterpret_cast<const I16*>(record + field.offset);
}

void WriteField(uint8_t* record, FieldRef field, int16_t value) {
  if (field.width == 1)
    record[field.offset] = static_cast<uint8_t>(value);
  else
    *reinterpret_cast<I16*>(record + field.offset) = value;
}

FieldValue ReadValue(const uint8_t* record, const RecordField& field, Category category) {
  const FieldRef ref = RefOf(field, category);
  // Starts from zeros, so kinds with one value return 0 in the second element.
  FieldValue value{};
  for (size_t n = 0; n < CodecOf(field.kind).values; ++n)
    value[n] = ReadField(record, {static_cast<uint8_t>(ref.offset + n * ref.width), ref.width});
  return value;
}

void StoreValue(uint8_t* record, const RecordField& field, Category category, FieldValue value) {
  const FieldRef ref = RefOf(field, category);
  for (size_t n = 0; n < CodecOf(field.kind).values; ++n)
    WriteField(record, {static_cast<uint8_t>(ref.offset + n * ref.width), ref.width}, value[n]);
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
  // Objects are numbered from 1, so the copy skips element 0 of each default table; the image has
  // no room for it.
  std::memcpy(tables.data(), &DefaultInfantry[1], InfantryBlockSize);
  std::memcpy(tables.data() + InfantryBlockSize, &DefaultVehicles[1], VehicleBlockSize);
  std::memcpy(tables.data() + InfantryBlockSize + VehicleBlockSize, &DefaultBuildings[1], BuildingBlockSize);
  return tables;
}

uint8_t* RecordIn(TablesImage& tables, Category category, int i) {
  const CategoryInfo& info = InfoOf(category);
  // i starts at 1: vehicle 3 lies two vehicle records past the end of the infantry block. An i
  // outside 1 to the category's count points outside its block.
  return tables.data() + info.blockOffset + static_cast<size_t>(i - 1) * info.recordSize;
}

const uint8_t* RecordIn(const TablesImage& tables, Category category, int i) {
  const CategoryInfo& info = InfoOf(category);
  return tables.data() + info.blockOffset + static_cast<size_t>(i - 1) * info.recordSize;
}
