// The three object tables, their built-in defaults and the constant name tables.
// Records are packed byte images: their memory is the settings block's file format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A 16-bit signed integer stored little-endian, whatever the host's byte order.
struct I16 {
  uint8_t lo, hi;

  constexpr I16() : lo(0), hi(0) {}
  constexpr I16(int16_t v)  // NOLINT: implicit by design, fields read and write like int16_t
      : lo(static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF)),
        hi(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)) {}
  constexpr operator int16_t() const {  // NOLINT
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  }
  constexpr I16& operator=(int16_t v) { return *this = I16(v); }
};
static_assert(sizeof(I16) == 2 && alignof(I16) == 1);

using U8 = uint8_t;

struct InfantryRecord {
  I16 Ammo;
  I16 Armor;
  U8 Cloakable;
  I16 Cost;
  U8 Explodes;
  I16 GuardRange;
  U8 Invisible;
  U8 Owner;
  I16 Points;
  I16 Prerequisite1;
  I16 Prerequisite2;
  I16 Primary;
  I16 Secondary;
  I16 ROT;
  I16 Reload;
  U8 Selfhealing;
  I16 Sight;
  I16 Strength;
  I16 TechLevel;
  U8 Sensors;
  U8 DoubleOwned;
  U8 C4;
  U8 FraidyCat;
  U8 Infiltrate;
  U8 IsCanine;
  I16 Speed;
};

struct VehicleRecord {
  I16 Ammo;
  I16 Armor;
  U8 Cloakable;
  I16 Cost;
  U8 Explodes;
  I16 GuardRange;
  U8 Invisible;
  U8 Owner;
  I16 Points;
  I16 Prerequisite1;
  I16 Prerequisite2;
  I16 Primary;
  I16 Secondary;
  I16 ROT;
  I16 Reload;
  U8 Selfhealing;
  I16 Sight;
  I16 Strength;
  I16 TechLevel;
  U8 Sensors;
  U8 DoubleOwned;
  I16 Passengers;
  I16 Speed;
};

struct BuildingRecord {
  I16 Ammo;
  I16 Armor;
  I16 Cost;
  U8 Explodes;
  U8 Owner;
  I16 Points;
  I16 Prerequisite1;
  I16 Prerequisite2;
  I16 Primary;
  I16 Secondary;
  I16 ROT;
  U8 Selfhealing;
  I16 Sight;
  I16 Strength;
  I16 TechLevel;
  U8 Sensors;
  U8 BaseNormal;
  I16 Adjacent;
  U8 Bib;
  U8 Capturable;
  U8 Crewed;
  I16 Power;
  U8 Powered;
  U8 Repairable;
  I16 Storage;
  U8 Unsellable;
  U8 WaterBound;
};

static_assert(sizeof(InfantryRecord) == 41);
static_assert(sizeof(VehicleRecord) == 39);
static_assert(sizeof(BuildingRecord) == 42);
static_assert(offsetof(InfantryRecord, Cost) == 5);
static_assert(offsetof(InfantryRecord, Owner) == 11);
static_assert(offsetof(InfantryRecord, Selfhealing) == 26);
static_assert(offsetof(InfantryRecord, Speed) == 39);
static_assert(offsetof(VehicleRecord, Passengers) == 35);
static_assert(offsetof(VehicleRecord, Speed) == 37);
static_assert(offsetof(BuildingRecord, Selfhealing) == 20);
static_assert(offsetof(BuildingRecord, Adjacent) == 29);
static_assert(offsetof(BuildingRecord, Power) == 34);
static_assert(offsetof(BuildingRecord, WaterBound) == 41);

constexpr int InfantryCount = 14;
constexpr int VehicleCount = 26;
constexpr int BuildingCount = 32;
constexpr int WeaponCount = 37;  // indices 0..36

// 1-based tables: element 0 exists only to keep the game's numbering and is never used.
extern InfantryRecord InfantryTable[InfantryCount + 1];
extern VehicleRecord VehicleTable[VehicleCount + 1];
extern BuildingRecord BuildingTable[BuildingCount + 1];
extern const InfantryRecord DefaultInfantry[InfantryCount + 1];
extern const VehicleRecord DefaultVehicles[VehicleCount + 1];
extern const BuildingRecord DefaultBuildings[BuildingCount + 1];

extern const char* const YesNoTexts[2];
extern const char* const WeaponTitles[WeaponCount];
extern const char* const WeaponKeys[WeaponCount];
extern const char* const InfantryTitles[InfantryCount + 1];
extern const char* const VehicleTitles[VehicleCount + 1];
extern const char* const BuildingTitles[BuildingCount + 1];
extern const char* const InfantrySections[InfantryCount + 1];
extern const char* const VehicleSections[VehicleCount + 1];
extern const char* const BuildingCodes[BuildingCount + 1];

// Copies the three default tables over the working tables.
void RestoreDefaults();

// The working tables as the byte blocks of the settings block.
constexpr size_t InfantryBlockSize = 574;
constexpr size_t VehicleBlockSize = 1014;
constexpr size_t BuildingBlockSize = 1344;
constexpr size_t SettingsBlockSize = InfantryBlockSize + VehicleBlockSize + BuildingBlockSize;
std::span<uint8_t, InfantryBlockSize> InfantryBlock();
std::span<uint8_t, VehicleBlockSize> VehicleBlock();
std::span<uint8_t, BuildingBlockSize> BuildingBlock();

// One rule for indices read from the tables (a damaged settings block can hold anything):
// a weapon outside 0..36 or a prerequisite outside 0..32 counts as 0.
int WeaponIndex(int16_t field);
int BuildingIndex(int16_t field);
