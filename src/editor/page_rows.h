// The rows of the three property pages as data; pages.cpp walks them.
#pragma once

#include <cstdint>
#include <span>

#include "rules/fields.h"

enum class Show : uint8_t { Number, Ammo, Armour, Switch, Owner, Weapon, Prerequisite };
enum class Act : uint8_t { Toggle, StepToMax, AmmoStep, ArmourStep, OwnerStep, Prompt };

struct HitBox {
  int16_t x1, y1, x2, y2;
};

struct RowAction {
  Act kind;
  int16_t max;         // StepToMax
  const char* prompt;  // Prompt
  uint8_t digits;      // Prompt
};

struct PageRow {
  const char* label;
  bool secondLine;  // no label of its own: shares the label of the row above
  int16_t labelX, valueX, y;
  FieldRef field;
  Show show;
  HitBox highlight, press;
  RowAction action;
};

struct PageRows {
  std::span<const PageRow> rows;
  bool backAfterRows;  // the Back row is handled after the value rows, not before them
};

extern const PageRows InfantryRows;
extern const PageRows VehicleRows;
extern const PageRows BuildingRows;
