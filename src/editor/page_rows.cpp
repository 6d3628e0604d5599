// Row tables of the infantry, vehicle and building pages.
#include "editor/page_rows.h"

#include <charconv>
#include <cstddef>
#include <string_view>

#include "rules/tables.h"

namespace {

constexpr int16_t LeftLabelX = 145, LeftValueX = 195;
constexpr int16_t RightLabelX = 230, RightValueX = 290;

constexpr RowAction Toggle{Act::Toggle, 0, nullptr, 0};
constexpr RowAction AmmoStep{Act::AmmoStep, 0, nullptr, 0};
constexpr RowAction ArmourStep{Act::ArmourStep, 0, nullptr, 0};
constexpr RowAction OwnerStep{Act::OwnerStep, 0, nullptr, 0};
constexpr RowAction StepTo(int16_t max) { return {Act::StepToMax, max, nullptr, 0}; }
constexpr RowAction Prompt(const char* text, uint8_t digits) {
  return {Act::Prompt, 0, text, digits};
}

// Left column: the press box is the highlight box.
constexpr PageRow Left(const char* label, int16_t y, FieldRef field, Show show, HitBox box,
                       RowAction action) {
  return {label, false, LeftLabelX, LeftValueX, y, field, show, box, box, action};
}
// Right column: the press box is wider than the highlight box.
constexpr PageRow Right(const char* label, int16_t y, FieldRef field, Show show, HitBox highlight,
                        HitBox press, RowAction action) {
  return {label, false, RightLabelX, RightValueX, y, field, show, highlight, press, action};
}
// The second prerequisite line, under the shared "Required:" label.
constexpr PageRow SecondLine(int16_t y, FieldRef field, Show show, HitBox box, RowAction action) {
  return {"Required:", true, LeftLabelX, LeftValueX, y, field, show, box, box, action};
}
constexpr PageRow LabelAt(int16_t x, PageRow row) {
  row.labelX = x;
  return row;
}

// Switches and owners are bytes; every other shown field is an I16.
template <size_t N>
constexpr bool WidthsMatch(const PageRow (&rows)[N]) {
  for (const PageRow& row : rows) {
    bool byte = row.show == Show::Switch || row.show == Show::Owner;
    if (row.field.width != (byte ? 1 : 2)) return false;
  }
  return true;
}

#define FIELD(Record, name) \
  FieldRef { static_cast<uint8_t>(offsetof(Record, name)), static_cast<uint8_t>(sizeof(Record::name)) }

// clang-format off
#define F(name) FIELD(InfantryRecord, name)
constexpr PageRow Infantry[] = {
  Left("Ammo:",           45, F(Ammo),          Show::Ammo,         {137,  37, 220,  46},                       AmmoStep),
  Left("Armor:",          54, F(Armor),         Show::Armour,       {137,  47, 220,  56},                       ArmourStep),
  Left("Cloakable:",      63, F(Cloakable),     Show::Switch,       {137,  57, 220,  66},                       Toggle),
  Left("Price:",          72, F(Cost),          Show::Number,       {137,  67, 220,  76},                       Prompt("Enter Price: (-999..9999)", 4)),
  Left("Funeral:",        81, F(Explodes),      Show::Switch,       {137,  77, 220,  86},                       Toggle),
  Left("Guard-Range:",    90, F(GuardRange),    Show::Number,       {137,  87, 220,  96},                       Prompt("Guard-Range: (0..99)", 2)),
  Left("Invisible:",      99, F(Invisible),     Show::Switch,       {137,  95, 220, 104},                       Toggle),
  Left("Owned by:",      108, F(Owner),         Show::Owner,        {137, 103, 220, 112},                       OwnerStep),
  Left("Does damage:",   117, F(Points),        Show::Number,       {137, 112, 220, 121},                       Prompt("Does damage: (0..999)", 3)),
  Left("Reload time:",   126, F(Reload),        Show::Number,       {137, 121, 220, 131},                       StepTo(10)),
  Left("Weapon 1:",      135, F(Primary),       Show::Weapon,       {137, 130, 220, 140},                       StepTo(36)),
  Left("Weapon 2:",      144, F(Secondary),     Show::Weapon,       {137, 139, 220, 149},                       StepTo(36)),
  Left("Required:",      153, F(Prerequisite1), Show::Prerequisite, {137, 148, 220, 158},                       StepTo(32)),
  SecondLine(            162, F(Prerequisite2), Show::Prerequisite, {137, 157, 220, 165},                       StepTo(32)),
  Right("Sight:",         45, F(Sight),         Show::Number,       {222,  37, 320,  46}, {214,  37, 322,  46}, StepTo(10)),
  Right("Hit Points:",    54, F(Strength),      Show::Number,       {222,  46, 320,  55}, {214,  46, 322,  55}, Prompt("Hit Points: (0..9999)", 4)),
  Right("TechLevel:",     63, F(TechLevel),     Show::Number,       {222,  55, 320,  64}, {214,  55, 322,  64}, StepTo(13)),
  Right("Sensors:",       72, F(Sensors),       Show::Switch,       {222,  64, 320,  73}, {214,  64, 322,  73}, Toggle),
  Right("MultiPlay all:", 81, F(DoubleOwned),   Show::Switch,       {222,  73, 320,  82}, {214,  73, 322,  82}, Toggle),
  Right("Plasticbomb:",   90, F(C4),            Show::Switch,       {222,  82, 320,  91}, {214,  82, 322,  91}, Toggle),
  Right("Panic easily:",  99, F(FraidyCat),     Show::Switch,       {222,  91, 320, 100}, {214,  91, 322, 100}, Toggle),
  Right("Can Infiltrate:",108, F(Infiltrate),   Show::Switch,       {222, 100, 320, 109}, {214, 100, 322, 109}, Toggle),
  Right("Dog Logic:",    117, F(IsCanine),      Show::Switch,       {222, 109, 320, 118}, {214, 109, 322, 118}, Toggle),
  Right("Speed:",        126, F(Speed),         Show::Number,       {222, 118, 320, 127}, {214, 118, 322, 127}, Prompt("Speed: (0..99)", 2)),
};
#undef F

#define F(name) FIELD(VehicleRecord, name)
constexpr PageRow Vehicles[] = {
  Left("Ammo:",           45, F(Ammo),          Show::Ammo,         {137,  37, 220,  46},                       AmmoStep),
  Left("Armor:",          54, F(Armor),         Show::Armour,       {137,  47, 220,  56},                       ArmourStep),
  Left("Cloakable:",      63, F(Cloakable),     Show::Switch,       {137,  57, 220,  66},                       Toggle),
  Left("Price:",          72, F(Cost),          Show::Number,       {137,  67, 220,  76},                       Prompt("Enter Price: (0..9999)", 4)),
  Left("Funeral:",        81, F(Explodes),      Show::Switch,       {137,  77, 220,  86},                       Toggle),
  Left("Guard-Range:",    90, F(GuardRange),    Show::Number,       {137,  87, 220,  96},                       Prompt("Guard-Range: (0..99)", 2)),
  Left("Invisible:",      99, F(Invisible),     Show::Switch,       {137,  95, 220, 104},                       Toggle),
  Left("Owned by:",      108, F(Owner),         Show::Owner,        {137, 103, 220, 112},                       OwnerStep),
  Left("Does damage:",   117, F(Points),        Show::Number,       {137, 112, 220, 121},                       Prompt("Does damage: (0..999)", 3)),
  Left("Reload time:",   126, F(Reload),        Show::Number,       {137, 121, 220, 131},                       StepTo(10)),
  Left("Weapon 1:",      135, F(Primary),       Show::Weapon,       {137, 130, 220, 140},                       StepTo(36)),
  Left("Weapon 2:",      144, F(Secondary),     Show::Weapon,       {137, 139, 220, 149},                       StepTo(36)),
  Left("Required:",      153, F(Prerequisite1), Show::Prerequisite, {137, 148, 220, 158},                       StepTo(32)),
  SecondLine(            162, F(Prerequisite2), Show::Prerequisite, {137, 157, 220, 165},                       StepTo(32)),
  Right("Sight:",         45, F(Sight),         Show::Number,       {222,  37, 320,  46}, {214,  37, 322,  46}, StepTo(10)),
  Right("Hit Points:",    54, F(Strength),      Show::Number,       {222,  46, 320,  55}, {214,  46, 322,  55}, Prompt("Hit Points: (0..9999)", 4)),
  Right("TechLevel:",     63, F(TechLevel),     Show::Number,       {222,  55, 320,  64}, {214,  55, 322,  64}, StepTo(13)),
  Right("Sensors:",       72, F(Sensors),       Show::Switch,       {222,  64, 320,  73}, {214,  64, 322,  73}, Toggle),
  Right("MultiPlay all:", 81, F(DoubleOwned),   Show::Switch,       {222,  73, 320,  82}, {214,  73, 322,  82}, Toggle),
  Right("Passengers:",    90, F(Passengers),    Show::Number,       {222,  85, 320,  95}, {214,  85, 322,  95}, StepTo(10)),
  Right("Speed:",         99, F(Speed),         Show::Number,       {214,  94, 320, 104}, {214,  94, 322, 104}, Prompt("Speed: (0..99)", 2)),
};
#undef F

#define F(name) FIELD(BuildingRecord, name)
constexpr PageRow Buildings[] = {
  Left("Ammo:",           45, F(Ammo),          Show::Ammo,         {137,  37, 220,  46},                       AmmoStep),
  Left("Armor:",          54, F(Armor),         Show::Armour,       {137,  47, 220,  56},                       ArmourStep),
  Left("Price:",          63, F(Cost),          Show::Number,       {137,  58, 220,  67},                       Prompt("Enter Price: (0..9999)", 4)),
  Left("Funeral:",        72, F(Explodes),      Show::Switch,       {137,  68, 220,  77},                       Toggle),
  Left("Owned by:",       81, F(Owner),         Show::Owner,        {137,  77, 220,  85},                       OwnerStep),
  Left("Does damage:",    90, F(Points),        Show::Number,       {137,  85, 220,  94},                       Prompt("Does damage: (0..999)", 3)),
  Left("Capturable:",     99, F(Capturable),    Show::Switch,       {137,  95, 220, 104},                       Toggle),
  Left("Power:",         108, F(Power),         Show::Number,       {137, 105, 220, 114},                       Prompt("Does damage: (-999..999)", 4)),
  Left("Repairable:",    117, F(Repairable),    Show::Switch,       {137, 113, 220, 122},                       Toggle),
  Left("Ore storage:",   126, F(Storage),       Show::Number,       {137, 123, 220, 132},                       Prompt("Does damage: (0..9999)", 4)),
  Left("Weapon 1:",      135, F(Primary),       Show::Weapon,       {137, 130, 220, 140},                       StepTo(36)),
  Left("Weapon 2:",      144, F(Secondary),     Show::Weapon,       {137, 139, 220, 149},                       StepTo(36)),
  Left("Required:",      153, F(Prerequisite1), Show::Prerequisite, {137, 148, 220, 158},                       StepTo(32)),
  SecondLine(            162, F(Prerequisite2), Show::Prerequisite, {137, 157, 220, 165},                       StepTo(32)),
  Right("Sight:",         45, F(Sight),         Show::Number,       {222,  37, 320,  46}, {214,  37, 322,  46}, StepTo(10)),
  Right("Hit Points:",    54, F(Strength),      Show::Number,       {222,  46, 320,  55}, {214,  46, 322,  55}, Prompt("Hit Points: (0..9999)", 4)),
  Right("TechLevel:",     63, F(TechLevel),     Show::Number,       {222,  55, 320,  64}, {214,  55, 322,  64}, StepTo(13)),
  Right("Sensors:",       72, F(Sensors),       Show::Switch,       {222,  64, 320,  73}, {214,  64, 322,  73}, Toggle),
  Right("Place in base:", 81, F(BaseNormal),    Show::Switch,       {222,  73, 320,  82}, {214,  73, 322,  82}, Toggle),
  Right("Distance:",      90, F(Adjacent),      Show::Number,       {222,  83, 320,  91}, {214,  83, 322,  91}, StepTo(15)),
  Right("Attached bib:",  99, F(Bib),           Show::Switch,       {222,  91, 320, 100}, {214,  91, 322, 100}, Toggle),
  Right("Waterbound:",   108, F(WaterBound),    Show::Switch,       {222, 101, 320, 110}, {214, 101, 322, 110}, Toggle),
  Right("No power->down:",117, F(Powered),      Show::Switch,       {222, 111, 320, 120}, {214, 111, 322, 120}, Toggle),
  Right("Unsellable:",   126, F(Unsellable),    Show::Switch,       {222, 120, 320, 129}, {214, 120, 322, 129}, Toggle),
  LabelAt(260,
  Right("Crewed:",       135, F(Crewed),        Show::Switch,       {222, 129, 320, 138}, {214, 129, 322, 138}, Toggle)),
};
#undef F
// clang-format on
#undef FIELD

static_assert(WidthsMatch(Infantry) && WidthsMatch(Vehicles) && WidthsMatch(Buildings));

}  // namespace

const PageRows InfantryRows{Infantry, false};
const PageRows VehicleRows{Vehicles, false};
const PageRows BuildingRows{Buildings, true};

const PageRows& RowsOf(Category category) {
  switch (category) {
    case Category::Infantry: return InfantryRows;
    case Category::Vehicle: return VehicleRows;
    case Category::Building: return BuildingRows;
  }
  return InfantryRows;
}

bool OfferedRange(const PageRow& row, int& low, int& high) {
  if (row.show != Show::Number && row.show != Show::Ammo) return false;
  switch (row.action.kind) {
    case Act::StepToMax:
      low = 0;
      high = row.action.max;
      return true;
    case Act::AmmoStep:
      low = AmmoLowest;
      high = AmmoHighest;
      return true;
    case Act::Prompt: {
      // The prompt's own words give its range: "Speed: (0..99)".
      const std::string_view text = row.action.prompt;
      const size_t open = text.rfind('('), dots = text.rfind(".."), close = text.rfind(')');
      if (open == std::string_view::npos || dots == std::string_view::npos || close == std::string_view::npos)
        return false;
      const char* end = text.data() + dots;
      if (std::from_chars(text.data() + open + 1, end, low).ptr != end) return false;
      end = text.data() + close;
      return std::from_chars(text.data() + dots + 2, end, high).ptr == end;
    }
    default: return false;
  }
}
