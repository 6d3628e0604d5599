// The pages of the three object lists, which the lists draw and the property pages point into.
#pragma once

#include <cstdint>

// One page of a list: row r (from 1) shows object r + offset.
struct ListPage {
  int16_t rows;
  int16_t offset;
};

inline constexpr ListPage InfantryPages[] = {{14, 0}};
inline constexpr ListPage VehiclePages[] = {{14, 0}, {12, 14}};
inline constexpr ListPage BuildingPages[] = {{14, 0}, {13, 14}, {5, 27}};
