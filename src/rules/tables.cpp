// Built-in defaults and name tables. One row per object, fields in record order.
#include "rules/tables.h"

#include <cstring>

// Holds the working copy of the object records, the defaults they are reset from, and the constant
// texts that turn indices into names. The object number is the link between these arrays: record
// n, its default row, its title and its section name share subscript n, starting at 1. The numbers
// stored in weapon and prerequisite fields are subscripts too, into the weapon and building name
// tables, and pass through WeaponIndex or BuildingIndex when they may be out of range. The working
// tables start out zeroed, so RestoreDefaults or a write through the block functions has to come
// before their values mean anything. The block functions expose the same memory as raw bytes,
// which ties the record layout to the settings block.
InfantryRecord InfantryTable[InfantryCount + 1];
// Shared mutable state with static storage: RestoreDefaults and writes through VehicleBlock change
// it in place, so a value copied out earlier goes stale.
VehicleRecord VehicleTable[VehicleCount + 1];
// A zeroed record is not a default record: Ammo, for instance, is 0 here before the first fill,
// while most default rows give it -1.
BuildingRecord BuildingTable[BuildingCount + 1];

// Subscripted by a switch value, 0 for "no" and 1 for "yes". A U8 field can hold up to 255, so a
// byte other than 0 or 1 has to be reduced before it is used here.
const char* const YesNoTexts[2] = {"no", "yes"};

// Titles are for display and do not identify a weapon: 12 and 26 are both "Bazooka-missile", and
// their keys "Dragon" and "RedEye" tell them apart. Translate a title back by its position, not by
// its text. The order must match WeaponKeys, because one stored number selects from both arrays.
const char* const WeaponTitles[WeaponCount] = {
    "none",  // 0
    "Colt 45",  // 1
    "Anti-Aircraft",  // 2
    "Machine gun",  // 3
    "MIG-missile",  // 4
    "Camera",  // 5
    "Turret-fireball",  // 6
    "Man-fireball",  // 7
    "Sniper rifle",  // 8
    "Aircraft gun",  // 9
    "Civilian pistol",  // 10
    "Rifle",  // 11
    "Bazooka-missile",  // 12
    "Heli-missile",  // 13
    "Grenade",  // 14
    "75mm cannon",  // 15
    "90mm cannon",  // 16
    "105mm cannon",  // 17
    "120mm cannon",  // 18
    "Turret cannon",  // 19
    "Mammoth-missile",  // 20
    "Artillery gun",  // 21
    "Car-machine gun",  // 22
    "Napalm bomblets",  // 23
    "Tesla coil zap",  // 24
    "SAM-missile",  // 25
    "Bazooka-missile",  // 26
    "8 inch cannon",  // 27
    "Gunboat-missile",  // 28
    "Torpedo-missile",  // 29
    "2 inch cannon",  // 30
    "Anti-submarine",  // 31
    "Parachute bomb",  // 32
    "Dog bite",  // 33
    "Medic healing",  // 34
    "SCUD missile",  // 35
    "NONE",  // 36
};

// The position is the number stored in Primary and Secondary, so inserting or moving an entry
// would change the weapon of existing records. Entries 0 and 36 share the key "none": once written
// as text the two can't be told apart, and a search from the front finds 0. The default Missile
// Silo row does use 36.
const char* const WeaponKeys[WeaponCount] = {
    "none",  // 0
    "Colt45",  // 1
    "ZSU-23",  // 2
    "Vulcan",  // 3
    "Maverick",  // 4
    "Camera",  // 5
    "FireballLauncher",  // 6
    "Flamer",  // 7
    "Sniper",  // 8
    "ChainGun",  // 9
    "Pistol",  // 10
    "M1Carbine",  // 11
    "Dragon",  // 12
    "Hellfire",  // 13
    "Grenade",  // 14
    "75mm",  // 15
    "90mm",  // 16
    "105mm",  // 17
    "120mm",  // 18
    "TurretGun",  // 19
    "MammothTusk",  // 20
    "155mm",  // 21
    "M60mg",  // 22
    "Napalm",  // 23
    "TeslaZap",  // 24
    "Nike",  // 25
    "RedEye",  // 26
    "8Inch",  // 27
    "Stinger",  // 28
    "TorpTube",  // 29
    "2Inch",  // 30
    "DepthCharge",  // 31
    "ParaBomb",  // 32
    "DogJaw",  // 33
    "Heal",  // 34
    "SCUD",  // 35
    "none",  // 36
};

// Element 0 is an empty string so that an object number can be used as the subscript without
// subtracting 1. The order has to stay in step with InfantrySections and the rows of
// DefaultInfantry.
const char* const InfantryTitles[InfantryCount + 1] = {
    "",  // no element 0
    "Attack dog",  // 1
    "Minigunner",  // 2
    "Grenadier",  // 3
    "Rocket soldier",  // 4
    "Flamethrower",  // 5
    "Engineer",  // 6
    "Spy",  // 7
    "Thief",  // 8
    "Tanya",  // 9
    "Field medic",  // 10
    "Field marshal",  // 11
    "Prof. Einstein",  // 12
    "Agent Delphi",  // 13
    "Agent Chan",  // 14
};

// These names carry their brackets, unlike BuildingCodes, so code that needs the bare word has to
// strip the first and last character: "[DOG]" becomes "DOG". The numbers in the names are not
// object numbers: "[E6]" is object 6, but "[E7]" is object 9 and "[E1]" is object 2.
const char* const InfantrySections[InfantryCount + 1] = {
    "",  // no element 0
    "[DOG]",  // 1
    "[E1]",  // 2
    "[E2]",  // 3
    "[E3]",  // 4
    "[E4]",  // 5
    "[E6]",  // 6
    "[SPY]",  // 7
    "[THF]",  // 8
    "[E7]",  // 9
    "[MEDI]",  // 10
    "[GNRL]",  // 11
    "[EINSTEIN]",  // 12
    "[DELPHI]",  // 13
    "[CHAN]",  // 14
};

// Ships (15 to 19) and aircraft (20 to 26) share this table and the vehicle record with the land
// vehicles. A title may also occur in another category: "Gap generator" is vehicle 7 and building
// 19, so a title needs its category to be unambiguous.
const char* const VehicleTitles[VehicleCount + 1] = {
    "",  // no element 0
    "SCUD launcher",  // 1
    "Light tank",  // 2
    "Heavy tank",  // 3
    "Medium tank",  // 4
    "Mammoth tank",  // 5
    "Radar jammer",  // 6
    "Gap generator",  // 7
    "Artillery",  // 8
    "Harvester",  // 9
    "MCV",  // 10
    "Ranger",  // 11
    "APC",  // 12
    "Mine layer",  // 13
    "Convoy truck",  // 14
    "Submarine",  // 15
    "Destroyer",  // 16
    "Cruiser",  // 17
    "Transport",  // 18
    "Gun boat",  // 19
    "Badger bomber",  // 20
    "Spy plane",  // 21
    "MIG plane",  // 22
    "Yak plane",  // 23
    "Chinook",  // 24
    "Longbow",  // 25
    "Hind",  // 26
};

// The order is that of the records, not of the names: "[3TNK]" is object 3 and "[2TNK]" is object
// 4. Sorting these would attach the heavy tank's values to the medium tank's section. Note also
// that "[TRAN]" is the Chinook, while the vehicle titled "Transport" is "[LST]".
const char* const VehicleSections[VehicleCount + 1] = {
    "",  // no element 0
    "[V2RL]",  // 1
    "[1TNK]",  // 2
    "[3TNK]",  // 3
    "[2TNK]",  // 4
    "[4TNK]",  // 5
    "[MRJ]",  // 6
    "[MGG]",  // 7
    "[ARTY]",  // 8
    "[HARV]",  // 9
    "[MCV]",  // 10
    "[JEEP]",  // 11
    "[APC]",  // 12
    "[MNLY]",  // 13
    "[TRUK]",  // 14
    "[SS]",  // 15
    "[DD]",  // 16
    "[CA]",  // 17
    "[LST]",  // 18
    "[PT]",  // 19
    "[BADR]",  // 20
    "[U2]",  // 21
    "[MIG]",  // 22
    "[YAK]",  // 23
    "[TRAN]",  // 24
    "[HELI]",  // 25
    "[HIND]",  // 26
};

// Prerequisite fields hold subscripts of this table, with 0 for none. The attack dog's first
// prerequisite is 28, which gives "Kennel" here. Moving a building therefore means renumbering the
// prerequisites in the three default tables as well as the matching building rows.
const char* const BuildingTitles[BuildingCount + 1] = {
    "",  // no element 0
    "Iron Curtain",  // 1
    "Command Center",  // 2
    "Adv TechCenter",  // 3
    "Paradox device",  // 4
    "War factory",  // 5
    "Ship-yard",  // 6
    "Sub-pen",  // 7
    "Pill box",  // 8
    "Cam. pill box",  // 9
    "Tesla coil",  // 10
    "Gun turret",  // 11
    "AA-artillery",  // 12
    "Flame turret",  // 13
    "Constr. yard",  // 14
    "Refinery",  // 15
    "Ore Silo",  // 16
    "Helipad",  // 17
    "Radar dome",  // 18
    "Gap generator",  // 19
    "SAM-site",  // 20
    "Missile Silo",  // 21
    "Airstrip",  // 22
    "PowerPlant",  // 23
    "Adv PowerPlant",  // 24
    "Sov TechCenter",  // 25
    "Sov barracks",  // 26
    "Allied tents",  // 27
    "Kennel",  // 28
    "Service depot",  // 29
    "Sandbags",  // 30
    "Concrete",  // 31
    "Barbed wire",  // 32
};

// Stored without brackets, so the text serves directly as a bare name, and code that builds a
// section header from it has to add them. Element 0 is empty, so a prerequisite of 0 yields no
// text here, whereas weapon 0 yields the word "none".
const char* const BuildingCodes[BuildingCount + 1] = {
    "",  // no element 0
    "IRON",  // 1
    "FCOM",  // 2
    "ATEK",  // 3
    "PDOX",  // 4
    "WEAP",  // 5
    "SYRD",  // 6
    "SPEN",  // 7
    "PBOX",  // 8
    "HBOX",  // 9
    "TSLA",  // 10
    "GUN",  // 11
    "AGUN",  // 12
    "FTUR",  // 13
    "FACT",  // 14
    "PROC",  // 15
    "SILO",  // 16
    "HPAD",  // 17
    "DOME",  // 18
    "GAP",  // 19
    "SAM",  // 20
    "MSLO",  // 21
    "AFLD",  // 22
    "POWR",  // 23
    "APWR",  // 24
    "STEK",  // 25
    "BARR",  // 26
    "TENT",  // 27
    "KENN",  // 28
    "FIX",  // 29
    "SBAG",  // 30
    "BRIK",  // 31
    "BARB",  // 32
};

// Ammo Armor Cloakable Cost Explodes GuardRange Invisible Owner Points Prerequisite1 Prerequisite2 Primary Secondary ROT Reload Selfhealing Sight Strength TechLevel Sensors DoubleOwned C4 FraidyCat Infiltrate IsCanine Speed
const InfantryRecord DefaultInfantry[] = {
    {},  // no element 0
    {-1, 1, 0, 200, 0, 7, 0, 2, 5, 28, 0, 33, 0, 0, 0, 0, 5, 12, 3, 0, 0, 0, 0, 0, 1, 4},  // 1 Attack dog
    {-1, 1, 0, 100, 0, 0, 0, 2, 5, 0, 0, 11, 0, 0, 0, 0, 4, 50, 1, 0, 0, 0, 0, 0, 0, 4},  // 2 Minigunner
    {-1, 1, 0, 160, 0, 0, 0, 0, 10, 0, 0, 14, 0, 0, 0, 0, 5, 50, 1, 0, 0, 0, 0, 0, 0, 5},  // 3 Grenadier
    {-1, 1, 0, 300, 0, 0, 0, 1, 10, 0, 0, 26, 0, 0, 0, 0, 4, 45, 2, 0, 1, 0, 0, 0, 0, 3},  // 4 Rocket soldier
    {-1, 1, 0, 300, 1, 0, 0, 0, 15, 25, 0, 7, 0, 0, 0, 0, 4, 40, 6, 0, 0, 0, 0, 0, 0, 3},  // 5 Flamethrower
    {-1, 1, 0, 500, 0, 0, 0, 2, 20, 0, 0, 0, 0, 0, 0, 0, 4, 25, 5, 0, 0, 0, 0, 1, 0, 4},  // 6 Engineer
    {-1, 1, 0, 500, 0, 0, 0, 1, 15, 18, 0, 0, 0, 0, 0, 0, 5, 25, 6, 0, 0, 0, 0, 1, 0, 4},  // 7 Spy
    {-1, 1, 0, 500, 0, 0, 0, 1, 10, 3, 0, 0, 0, 0, 0, 0, 5, 25, 11, 0, 0, 0, 0, 1, 0, 4},  // 8 Thief
    {-1, 1, 0, 1200, 0, 0, 0, 2, 25, 3, 0, 1, 1, 0, 0, 0, 6, 100, 11, 0, 1, 1, 0, 1, 0, 5},  // 9 Tanya
    {-1, 1, 0, 800, 0, 0, 0, 1, 15, 0, 0, 34, 0, 0, 0, 0, 3, 80, 2, 0, 0, 0, 0, 0, 0, 4},  // 10 Field medic
    {-1, 1, 0, 0, 0, 0, 0, 2, 15, 0, 0, 10, 0, 0, 0, 0, 3, 80, -1, 0, 0, 0, 0, 1, 0, 5},  // 11 Field marshal
    {-1, 1, 0, 10, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 25, -1, 0, 0, 0, 1, 0, 0, 5},  // 12 Prof. Einstein
    {10, 1, 0, 10, 0, 0, 0, 2, 1, 0, 0, 10, 0, 0, 0, 0, 2, 25, -1, 0, 0, 0, 0, 1, 0, 5},  // 13 Agent Delphi
    {-1, 1, 0, 10, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 2, 25, -1, 0, 0, 0, 1, 0, 0, 5},  // 14 Agent Chan
};
// Fourteen objects plus the empty row 0; the literal has to change along with InfantryCount. The
// rows are positional, so the check can't notice two swapped rows or two swapped numbers within a
// row.
static_assert(sizeof DefaultInfantry / sizeof DefaultInfantry[0] == 15);

// Ammo Armor Cloakable Cost Explodes GuardRange Invisible Owner Points Prerequisite1 Prerequisite2 Primary Secondary ROT Reload Selfhealing Sight Strength TechLevel Sensors DoubleOwned Passengers Speed
const VehicleRecord DefaultVehicles[] = {
    {},  // no element 0
    {1, 3, 0, 700, 0, 0, 0, 0, 40, 5, 18, 35, 0, 5, 0, 0, 5, 150, 4, 0, 0, 0, 7},  // 1 SCUD launcher
    {-1, 4, 0, 700, 0, 0, 0, 1, 30, 5, 0, 15, 0, 5, 0, 0, 4, 300, 4, 0, 0, 0, 9},  // 2 Light tank
    {-1, 4, 0, 950, 0, 0, 0, 0, 50, 5, 0, 17, 17, 5, 0, 0, 5, 400, 4, 0, 0, 0, 7},  // 3 Heavy tank
    {-1, 4, 0, 800, 0, 0, 0, 1, 40, 5, 0, 16, 0, 5, 0, 0, 5, 400, 6, 0, 0, 0, 8},  // 4 Medium tank
    {-1, 4, 0, 1700, 0, 0, 0, 0, 60, 5, 25, 18, 20, 5, 0, 1, 6, 600, 10, 0, 0, 0, 4},  // 5 Mammoth tank
    {-1, 3, 0, 600, 0, 0, 0, 1, 30, 5, 18, 0, 0, 5, 0, 0, 7, 110, 12, 0, 0, 0, 9},  // 6 Radar jammer
    {-1, 3, 0, 600, 0, 0, 0, 1, 40, 5, 3, 0, 0, 5, 0, 0, 4, 110, 11, 0, 0, 0, 9},  // 7 Gap generator
    {-1, 3, 0, 600, 0, 0, 0, 1, 35, 5, 0, 21, 0, 5, 0, 0, 5, 75, 8, 0, 0, 0, 6},  // 8 Artillery
    {-1, 4, 0, 1400, 0, 0, 0, 2, 55, 5, 15, 0, 0, 5, 0, 1, 4, 600, 1, 0, 0, 0, 6},  // 9 Harvester
    {-1, 3, 0, 2500, 0, 0, 0, 2, 60, 5, 29, 0, 0, 5, 0, 0, 4, 600, 11, 0, 0, 0, 6},  // 10 MCV
    {-1, 3, 0, 600, 0, 0, 0, 1, 40, 5, 0, 22, 0, 10, 0, 0, 6, 150, 3, 0, 0, 0, 10},  // 11 Ranger
    {-1, 4, 0, 800, 0, 0, 0, 1, 25, 5, 27, 22, 0, 5, 0, 0, 5, 200, 5, 0, 0, 5, 10},  // 12 APC
    {5, 4, 0, 800, 0, 0, 0, 2, 50, 5, 29, 0, 0, 5, 0, 0, 5, 100, 3, 0, 0, 0, 9},  // 13 Mine layer
    {-1, 3, 0, 500, 0, 0, 0, 2, 5, 0, 0, 0, 0, 5, 0, 0, 3, 110, -1, 0, 0, 1, 10},  // 14 Convoy truck
    {-1, 3, 1, 950, 0, 0, 0, 0, 45, 7, 0, 29, 0, 7, 0, 0, 5, 120, 5, 0, 0, 0, 6},  // 15 Submarine
    {-1, 4, 0, 1000, 0, 0, 0, 1, 50, 6, 0, 28, 31, 7, 0, 0, 5, 400, 7, 1, 0, 0, 6},  // 16 Destroyer
    {-1, 4, 0, 2000, 0, 0, 0, 1, 60, 6, 3, 27, 27, 5, 0, 0, 7, 700, 10, 1, 0, 0, 4},  // 17 Cruiser
    {-1, 4, 0, 700, 0, 0, 0, 2, 25, 0, 0, 0, 0, 10, 0, 0, 6, 350, 3, 0, 0, 5, 14},  // 18 Transport
    {-1, 4, 0, 500, 0, 0, 0, 1, 30, 6, 0, 30, 31, 7, 0, 0, 7, 200, 5, 1, 0, 0, 9},  // 19 Gun boat
    {5, 3, 0, 10, 0, 0, 0, 0, 20, 22, 0, 32, 0, 5, 0, 0, 0, 60, -1, 0, 0, 5, 16},  // 20 Badger bomber
    {1, 4, 0, 10, 0, 0, 0, 0, 5, 22, 0, 5, 0, 7, 0, 0, 0, 2000, -1, 0, 0, 0, 40},  // 21 Spy plane
    {3, 3, 0, 1200, 0, 30, 0, 0, 50, 22, 0, 4, 4, 5, 0, 0, 0, 50, 10, 0, 0, 0, 20},  // 22 MIG plane
    {15, 3, 0, 800, 0, 30, 0, 0, 25, 22, 0, 9, 9, 5, 0, 0, 0, 60, 5, 0, 0, 0, 16},  // 23 Yak plane
    {-1, 3, 0, 1200, 0, 0, 0, 0, 35, 17, 0, 0, 0, 5, 0, 0, 0, 90, 11, 0, 0, 5, 12},  // 24 Chinook
    {6, 4, 0, 1200, 0, 30, 0, 1, 50, 17, 0, 13, 13, 4, 0, 0, 0, 225, 9, 0, 0, 0, 16},  // 25 Longbow
    {12, 4, 0, 1200, 0, 0, 0, 0, 40, 17, 0, 9, 0, 4, 0, 0, 0, 225, 9, 0, 0, 0, 12},  // 26 Hind
};
// Twenty-six objects plus row 0. To read a row, count along the column list: the SCUD launcher has
// 5 and 18 as prerequisites, the war factory and the radar dome, and 35 as its primary weapon, the
// SCUD missile.
static_assert(sizeof DefaultVehicles / sizeof DefaultVehicles[0] == 27);

// Ammo Armor Cost Explodes Owner Points Prerequisite1 Prerequisite2 Primary Secondary ROT Selfhealing Sight Strength TechLevel Sensors BaseNormal Adjacent Bib Capturable Crewed Power Powered Repairable Storage Unsellable WaterBound
const BuildingRecord DefaultBuildings[] = {
    {},  // no element 0
    {-1, 2, 2800, 1, 0, 100, 25, 0, 0, 0, 0, 0, 10, 400, 12, 0, 1, 1, 0, 1, 1, -200, 1, 1, 0, 0, 0},  // 1 Iron Curtain
    {-1, 2, 0, 1, 0, 40, 0, 0, 0, 0, 0, 0, 10, 400, -1, 0, 1, 1, 1, 1, 1, -200, 0, 1, 0, 0, 0},  // 2 Command Center
    {-1, 2, 1500, 1, 1, 85, 5, 18, 0, 0, 0, 0, 10, 400, 10, 0, 1, 1, 1, 1, 1, -200, 0, 1, 0, 0, 0},  // 3 Adv TechCenter
    {-1, 2, 2800, 1, 1, 100, 3, 0, 0, 0, 0, 0, 10, 400, 12, 0, 1, 1, 1, 1, 1, -200, 1, 1, 0, 0, 0},  // 4 Paradox device
    {-1, 3, 2000, 1, 2, 80, 15, 0, 0, 0, 0, 0, 4, 1000, 3, 0, 1, 1, 1, 1, 1, -30, 0, 1, 0, 0, 0},  // 5 War factory
    {-1, 3, 650, 1, 1, 80, 23, 0, 0, 0, 0, 0, 4, 1000, 3, 0, 0, 8, 0, 1, 0, -30, 0, 1, 0, 0, 1},  // 6 Ship-yard
    {-1, 3, 650, 1, 0, 80, 23, 0, 0, 0, 0, 0, 4, 1000, 3, 0, 0, 8, 0, 1, 0, -30, 0, 1, 0, 0, 1},  // 7 Sub-pen
    {-1, 2, 400, 1, 1, 50, 27, 0, 3, 0, 0, 0, 5, 400, 2, 1, 1, 1, 1, 1, 1, -15, 0, 1, 0, 0, 0},  // 8 Pill box
    {-1, 2, 600, 1, 1, 60, 27, 0, 3, 0, 0, 0, 5, 600, 3, 1, 1, 1, 1, 1, 1, -15, 0, 1, 0, 0, 0},  // 9 Cam. pill box
    {3, 4, 1500, 1, 0, 80, 5, 0, 24, 0, 0, 0, 8, 400, 7, 1, 1, 1, 1, 1, 1, -150, 1, 1, 0, 0, 0},  // 10 Tesla coil
    {-1, 4, 600, 1, 1, 50, 27, 0, 19, 0, 12, 0, 6, 400, 4, 1, 1, 1, 1, 1, 1, -40, 0, 1, 0, 0, 0},  // 11 Gun turret
    {-1, 4, 600, 1, 1, 50, 18, 0, 2, 2, 15, 0, 6, 400, 5, 0, 1, 1, 0, 0, 1, -50, 1, 1, 0, 0, 0},  // 12 AA-artillery
    {-1, 4, 600, 0, 0, 65, 26, 0, 6, 0, 15, 0, 6, 400, 2, 1, 1, 1, 0, 0, 1, -20, 0, 1, 0, 0, 0},  // 13 Flame turret
    {-1, 4, 2500, 1, 2, 80, 0, 0, 0, 0, 0, 0, 5, 1000, -1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0},  // 14 Constr. yard
    {-1, 2, 2000, 1, 2, 80, 23, 0, 0, 0, 0, 0, 6, 900, 1, 0, 1, 1, 1, 1, 1, -30, 0, 1, 2000, 0, 0},  // 15 Refinery
    {-1, 2, 150, 1, 2, 25, 15, 0, 0, 0, 0, 0, 4, 300, 1, 0, 1, 1, 0, 1, 0, -10, 0, 1, 1500, 0, 0},  // 16 Ore Silo
    {-1, 2, 1500, 1, 2, 70, 18, 0, 0, 0, 0, 0, 5, 800, 9, 0, 1, 1, 1, 1, 1, -10, 0, 1, 0, 0, 0},  // 17 Helipad
    {-1, 2, 1000, 1, 2, 60, 15, 0, 0, 0, 0, 0, 10, 1000, 3, 1, 1, 1, 1, 1, 1, -40, 1, 1, 0, 0, 0},  // 18 Radar dome
    {-1, 2, 500, 1, 1, 35, 3, 0, 0, 0, 0, 0, 10, 1000, 10, 0, 1, 1, 0, 1, 1, -60, 1, 1, 0, 0, 0},  // 19 Gap generator
    {-1, 4, 750, 1, 0, 50, 18, 0, 25, 0, 30, 0, 5, 400, 9, 0, 1, 1, 0, 0, 1, -20, 0, 1, 0, 0, 0},  // 20 SAM-site
    {-1, 4, 2500, 1, 2, 90, 25, 0, 36, 0, 0, 0, 5, 400, 13, 0, 1, 1, 0, 0, 1, -100, 0, 1, 0, 0, 0},  // 21 Missile Silo
    {-1, 4, 600, 1, 0, 70, 18, 0, 0, 0, 0, 0, 7, 1000, 5, 0, 1, 1, 0, 1, 1, -30, 0, 1, 0, 0, 0},  // 22 Airstrip
    {-1, 2, 300, 1, 2, 40, 14, 0, 0, 0, 0, 0, 4, 400, 1, 0, 1, 1, 1, 1, 1, 100, 0, 1, 0, 0, 0},  // 23 PowerPlant
    {-1, 2, 500, 1, 2, 50, 23, 0, 0, 0, 0, 0, 4, 400, 8, 0, 1, 1, 1, 1, 1, 200, 0, 1, 0, 0, 0},  // 24 Adv PowerPlant
    {-1, 2, 1500, 1, 0, 85, 5, 18, 0, 0, 0, 0, 4, 600, 6, 0, 1, 1, 1, 1, 1, -100, 0, 1, 0, 0, 0},  // 25 Sov TechCenter
    {-1, 2, 300, 1, 0, 30, 23, 0, 0, 0, 30, 0, 5, 800, 1, 0, 1, 1, 1, 1, 1, -20, 0, 1, 0, 0, 0},  // 26 Sov barracks
    {-1, 2, 300, 1, 1, 30, 23, 0, 0, 0, 0, 0, 5, 800, 1, 0, 1, 1, 1, 1, 1, -20, 0, 1, 0, 0, 0},  // 27 Allied tents
    {-1, 2, 200, 1, 0, 25, 26, 0, 0, 0, 0, 0, 4, 400, 3, 0, 1, 1, 0, 0, 0, -10, 0, 1, 0, 0, 0},  // 28 Kennel
    {-1, 2, 1200, 1, 2, 80, 5, 0, 0, 0, 0, 0, 5, 800, 3, 0, 1, 1, 0, 1, 1, -30, 0, 1, 0, 0, 0},  // 29 Service depot
    {-1, 1, 25, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 30 Sandbags
    {-1, 1, 100, 1, 2, 5, 0, 0, 0, 0, 0, 0, 0, 1, 8, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 31 Concrete
    {-1, 1, 25, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 32 Barbed wire
};
// Thirty-two objects plus row 0. Building rows have no Cloakable column, so Cost is the third
// number here but the fourth in the other two tables; a row can't be carried over from them
// unchanged.
static_assert(sizeof DefaultBuildings / sizeof DefaultBuildings[0] == 33);

// Overwrites whole records byte for byte, so edits made in the working tables are lost. The copy
// relies on the default and working tables having the same record type, and on the records being
// plain bytes without pointers.
void RestoreDefaults() {
  // Both sides start at element 1 because the block size covers only the real objects: 14 records
  // of 41 bytes are 574. Starting at element 0 would copy the empty row and leave the last object
  // unrestored.
  std::memcpy(&InfantryTable[1], &DefaultInfantry[1], InfantryBlockSize);
  std::memcpy(&VehicleTable[1], &DefaultVehicles[1], VehicleBlockSize);
  std::memcpy(&BuildingTable[1], &DefaultBuildings[1], BuildingBlockSize);
}

// Ties the hand-written block size to the record layout: 14 * 41 = 574. Adding, removing or
// widening a field stops the build here, a reminder that the byte layout of stored settings would
// change with it.
static_assert(sizeof(InfantryRecord) * InfantryCount == InfantryBlockSize);
// 26 * 39 = 1014. RestoreDefaults and VehicleBlock use this constant as their byte count, so a
// larger value would run past the end of the table.
static_assert(sizeof(VehicleRecord) * VehicleCount == VehicleBlockSize);
// 32 * 42 = 1344. SettingsBlockSize is the sum of the three block sizes, 574 + 1014 + 1344 = 2932
// bytes.
static_assert(sizeof(BuildingRecord) * BuildingCount == BuildingBlockSize);

// Returns a view, not a copy: writing to the span changes InfantryTable at once, without any range
// check on the values. The table has static storage, so the span stays valid for the whole run.
std::span<uint8_t, InfantryBlockSize> InfantryBlock() {
  // Viewing the records as uint8_t is allowed for any object type, and the bytes need no swapping
  // because I16 fixes the low byte first. Byte 0 of the span is the low byte of Ammo of object 1.
  return std::span<uint8_t, InfantryBlockSize>(reinterpret_cast<uint8_t*>(&InfantryTable[1]), InfantryBlockSize);
}
// Byte k of object i is at (i - 1) * 39 + k; Speed of object 2, at offset 37 in its record,
// therefore starts at byte 76.
std::span<uint8_t, VehicleBlockSize> VehicleBlock() {
  return std::span<uint8_t, VehicleBlockSize>(reinterpret_cast<uint8_t*>(&VehicleTable[1]), VehicleBlockSize);
}
// The size is part of the span's type, so a block of another category can't be passed where this
// one is expected: the sizes 574, 1014 and 1344 differ.
std::span<uint8_t, BuildingBlockSize> BuildingBlock() {
  return std::span<uint8_t, BuildingBlockSize>(reinterpret_cast<uint8_t*>(&BuildingTable[1]), BuildingBlockSize);
}

// WeaponCount already includes entry 0, hence the strict comparison: 36 is kept, while 37 and -1
// give 0. The result is a valid subscript for WeaponTitles and WeaponKeys; the stored field itself
// is left as it was.
int WeaponIndex(int16_t field) { return field >= 0 && field < WeaponCount ? field : 0; }
// BuildingCount leaves out element 0, so the upper bound is inclusive here, unlike in WeaponIndex:
// 32 is kept and 33 gives 0. The name arrays have 33 elements, so the result fits them, and 0
// selects their empty string.
int BuildingIndex(int16_t field) { return field >= 0 && field <= BuildingCount ? field : 0; }
