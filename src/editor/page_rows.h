// The rows of the three property pages as data; pages.cpp walks them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "rules/fields.h"
#include "screen/prompt.h"

enum class Act : uint8_t { Toggle, StepToMax, AmmoStep, ArmourStep, OwnerStep, Prompt };

// Where the Ammo row's steps run: -1 (unlimited), then 1 to 10.
constexpr int16_t AmmoLowest = -1, AmmoHighest = 10;

struct HitBox {
  int16_t x1, y1, x2, y2;
};

struct RowAction {
  Act kind;
  int16_t max;         // StepToMax
  const char* prompt;  // Prompt: the words before the range, "Speed:"
  NumberRange range;   // Prompt
};

struct PageRow {
  const char* label;
  bool secondLine;  // no label of its own: shares the label of the row above
  int16_t labelX, valueX, y;
  FieldRef field;
  FieldKind kind;  // how the value shows; the Ammo row's AmmoStep also shows -1 as "unlimited"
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

const PageRows& RowsOf(Category category);
// What a prompt row's prompt says: its words and its range, "Speed: (0..99)".
std::string PromptText(const RowAction& action);

// The values a row steps or prompts through: false for rows whose values come from a fixed
// list (switches, armours, owners, weapons, prerequisites), which an import cannot exceed.
bool OfferedRange(const PageRow& row, int& low, int& high);
