/*
 * Checks the rule tables as raw bytes against their struct fields, and that RestoreDefaults brings
 * back all three. Both tests write to the shared tables, so each calls RestoreDefaults itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "rules/tables.h"

// The byte layout is a file format: check it through the blocks, not the structs.
TEST(TablesLayout, SixteenBitFieldsAreLittleEndianInTheBlocks) {
  RestoreDefaults();
  VehicleTable[2].Cost = 900;
  VehicleTable[2].Ammo = -1;
  auto block = VehicleBlock();
  // Records count from 1 but the block starts with record 1, so record 2 begins at byte 39.
  const size_t rec = 39 * (2 - 1);
  // 900 is 0x384: low byte 0x84 first, then 0x03.
  EXPECT_EQ(block[rec + 5], 900 & 0xFF);
  EXPECT_EQ(block[rec + 6], 900 >> 8);
  EXPECT_EQ(block[rec + 0], 0xFF);
  EXPECT_EQ(block[rec + 1], 0xFF);
  BuildingTable[32].WaterBound = 1;
  EXPECT_EQ(BuildingBlock()[42 * 31 + 41], 1);
}

TEST(TablesLayout, RestoreDefaultsCopiesAllThreeTables) {
  // Junk in every byte makes a table that is not restored fail.
  std::memset(InfantryBlock().data(), 0xAB, InfantryBlockSize);
  std::memset(VehicleBlock().data(), 0xAB, VehicleBlockSize);
  std::memset(BuildingBlock().data(), 0xAB, BuildingBlockSize);
  RestoreDefaults();
  EXPECT_EQ(0, std::memcmp(&InfantryTable[1], &DefaultInfantry[1], InfantryBlockSize));
  EXPECT_EQ(0, std::memcmp(&VehicleTable[1], &DefaultVehicles[1], VehicleBlockSize));
  EXPECT_EQ(0, std::memcmp(&BuildingTable[1], &DefaultBuildings[1], BuildingBlockSize));
  EXPECT_EQ(InfantryTable[1].Cost, 200);
  EXPECT_EQ(VehicleTable[23].Ammo, 15);
  EXPECT_EQ(BuildingTable[21].Primary, 36);
  EXPECT_EQ(BuildingTable[24].Power, 200);
}
