// Row tables of the infantry, vehicle and building pages.
#include "editor/page_rows.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "rules/tables.h"

namespace {

// A row's value starts at x 195 in the left column and x 290 in the right one, whatever the length
// of its label. The boxes in the tables carry their own x values, so changing these four numbers
// moves the text but not the areas that react to the pointer.
constexpr int16_t LeftLabelX = 145, LeftValueX = 195;
constexpr int16_t RightLabelX = 230, RightValueX = 290;

// A RowAction holds kind, max, prompt words and range in that order, and a kind fills in only what
// it uses. Toggle and the three steps below leave max at 0 and the words null, so neither may be
// read without looking at the kind first.
constexpr RowAction Toggle{Act::Toggle, 0, nullptr, {}};
// Carries no limits of its own: OfferedRange takes them from AmmoLowest and AmmoHighest.
constexpr RowAction AmmoStep{Act::AmmoStep, 0, nullptr, {}};
constexpr RowAction ArmourStep{Act::ArmourStep, 0, nullptr, {}};
constexpr RowAction OwnerStep{Act::OwnerStep, 0, nullptr, {}};
// Only the upper end is stored. The lower end is the 0 that OfferedRange fills in, so StepTo(10)
// stands for 0..10.
constexpr RowAction StepTo(int16_t max) { return {Act::StepToMax, max, nullptr, {}}; }
// The words are kept as a pointer, so they must outlive the row, as the string literals in the
// tables do. In each table row, places equals the length of the longest bound with its minus sign:
// 2 for 0..99, 4 for -999..999.
constexpr RowAction Prompt(const char* words, int16_t low, int16_t high, uint8_t places) {
  return {Act::Prompt, 0, words, {low, high, places}};
}

// A shown field: where the page's records keep it, and its kind, from the field table.
struct PageField {
  // Differs by category even for the same key, so a field taken from one category's records must
  // not be put in another category's table.
  FieldRef ref;
  FieldKind kind;
};
// The tables below are constexpr, so this lookup is done while compiling and a row holds the
// finished reference, not the key.
constexpr PageField FieldOf(Category category, std::string_view key) {
  const RecordField& field = FieldNamed(key);
  // FieldNamed searches by key alone, so finding a field does not mean that this category has it.
  // The test has to come before RefOf, which is asked for the place in that category's records.
  if (!HasField(field, category)) NoSuchField();
  return {RefOf(field, category), field.kind};
}
// The three short forms keep the table rows narrow. All return the same type, so the compiler does
// not notice a V(...) row among the infantry rows; it would point into the vehicle records.
constexpr PageField I(std::string_view key) { return FieldOf(Category::Infantry, key); }
constexpr PageField V(std::string_view key) { return FieldOf(Category::Vehicle, key); }
constexpr PageField B(std::string_view key) { return FieldOf(Category::Building, key); }
// Keeps the kind and changes only the reference, so both prerequisite lines are shown and edited
// by the same rules, each with its own stored value.
constexpr PageField Second(PageField first) { return {SecondRef(first.ref), first.kind}; }

// Left column: the press box is the highlight box.
constexpr PageRow Left(const char* label, int16_t y, PageField field, HitBox box, RowAction action) {
  // The false marks a row with a label of its own, and the box is passed twice because
  // highlighting and pressing share it here.
  return {label, false, LeftLabelX, LeftValueX, y, field.ref, field.kind, box, box, action};
}
// Right column: the press box is wider than the highlight box.
constexpr PageRow Right(const char* label, int16_t y, PageField field, HitBox highlight, HitBox press,
                        RowAction action) {
  // For Sight the highlight spans x 222 to 320 and the press box x 214 to 322, so a press can
  // count just beside the highlighted area.
  return {label, false, RightLabelX, RightValueX, y, field.ref, field.kind, highlight, press, action};
}
// The second prerequisite line, under the shared "Required:" label.
constexpr PageRow SecondLine(int16_t y, PageField field, HitBox box, RowAction action) {
  // The true sets this row apart from one with its own label. The label text is filled in all the
  // same, so the row can still be named.
  return {"Required:", true, LeftLabelX, LeftValueX, y, field.ref, field.kind, box, box, action};
}
// Works on a copy of the row and moves the label only: value, boxes and action stay. Crewed gets
// its label at 260 instead of 230, while its value remains at 290.
constexpr PageRow LabelAt(int16_t x, PageRow row) {
  row.labelX = x;
  return row;
}

// clang-format off
constexpr PageRow Infantry[] = {
  Left("Ammo:",           45, I("Ammo"),                  {137,  37, 220,  46},                       AmmoStep),
  Left("Armor:",          54, I("Armor"),                 {137,  47, 220,  56},                       ArmourStep),
  Left("Cloakable:",      63, I("Cloakable"),             {137,  57, 220,  66},                       Toggle),
  Left("Price:",          72, I("Cost"),                  {137,  67, 220,  76},                       Prompt("Enter Price:", -999, 9999, 4)),
  Left("Funeral:",        81, I("Explodes"),              {137,  77, 220,  86},                       Toggle),
  Left("Guard-Range:",    90, I("GuardRange"),            {137,  87, 220,  96},                       Prompt("Guard-Range:", 0, 99, 2)),
  Left("Invisible:",      99, I("Invisible"),             {137,  95, 220, 104},                       Toggle),
  Left("Owned by:",      108, I("Owner"),                 {137, 103, 220, 112},                       OwnerStep),
  Left("Does damage:",   117, I("Points"),                {137, 112, 220, 121},                       Prompt("Does damage:", 0, 999, 3)),
  Left("Reload time:",   126, I("Reload"),                {137, 121, 220, 131},                       StepTo(10)),
  Left("Weapon 1:",      135, I("Primary"),               {137, 130, 220, 140},                       StepTo(36)),
  Left("Weapon 2:",      144, I("Secondary"),             {137, 139, 220, 149},                       StepTo(36)),
  Left("Required:",      153, I("Prerequisite"),          {137, 148, 220, 158},                       StepTo(32)),
  SecondLine(            162, Second(I("Prerequisite")),  {137, 157, 220, 165},                       StepTo(32)),
  Right("Sight:",         45, I("Sight"),                 {222,  37, 320,  46}, {214,  37, 322,  46}, StepTo(10)),
  Right("Hit Points:",    54, I("Strength"),              {222,  46, 320,  55}, {214,  46, 322,  55}, Prompt("Hit Points:", 0, 9999, 4)),
  Right("TechLevel:",     63, I("TechLevel"),             {222,  55, 320,  64}, {214,  55, 322,  64}, StepTo(13)),
  Right("Sensors:",       72, I("Sensors"),               {222,  64, 320,  73}, {214,  64, 322,  73}, Toggle),
  Right("MultiPlay all:", 81, I("DoubleOwned"),           {222,  73, 320,  82}, {214,  73, 322,  82}, Toggle),
  Right("Plasticbomb:",   90, I("C4"),                    {222,  82, 320,  91}, {214,  82, 322,  91}, Toggle),
  Right("Panic easily:",  99, I("FraidyCat"),             {222,  91, 320, 100}, {214,  91, 322, 100}, Toggle),
  Right("Can Infiltrate:",108, I("Infiltrate"),            {222, 100, 320, 109}, {214, 100, 322, 109}, Toggle),
  Right("Dog Logic:",    117, I("IsCanine"),              {222, 109, 320, 118}, {214, 109, 322, 118}, Toggle),
  Right("Speed:",        126, I("Speed"),                 {222, 118, 320, 127}, {214, 118, 322, 127}, Prompt("Speed:", 0, 99, 2)),
};

// The left column repeats the infantry layout, except that the price starts at 0 instead of -999.
// The label is only the text shown, while the key decides what is edited: "Funeral:" changes
// Explodes. Rows stand 9 apart, but their boxes are written out by hand, so a row that moves needs
// its y and its boxes changed together.
constexpr PageRow Vehicles[] = {
  Left("Ammo:",           45, V("Ammo"),                  {137,  37, 220,  46},                       AmmoStep),
  Left("Armor:",          54, V("Armor"),                 {137,  47, 220,  56},                       ArmourStep),
  Left("Cloakable:",      63, V("Cloakable"),             {137,  57, 220,  66},                       Toggle),
  Left("Price:",          72, V("Cost"),                  {137,  67, 220,  76},                       Prompt("Enter Price:", 0, 9999, 4)),
  Left("Funeral:",        81, V("Explodes"),              {137,  77, 220,  86},                       Toggle),
  Left("Guard-Range:",    90, V("GuardRange"),            {137,  87, 220,  96},                       Prompt("Guard-Range:", 0, 99, 2)),
  Left("Invisible:",      99, V("Invisible"),             {137,  95, 220, 104},                       Toggle),
  Left("Owned by:",      108, V("Owner"),                 {137, 103, 220, 112},                       OwnerStep),
  Left("Does damage:",   117, V("Points"),                {137, 112, 220, 121},                       Prompt("Does damage:", 0, 999, 3)),
  Left("Reload time:",   126, V("Reload"),                {137, 121, 220, 131},                       StepTo(10)),
  Left("Weapon 1:",      135, V("Primary"),               {137, 130, 220, 140},                       StepTo(36)),
  Left("Weapon 2:",      144, V("Secondary"),             {137, 139, 220, 149},                       StepTo(36)),
  Left("Required:",      153, V("Prerequisite"),          {137, 148, 220, 158},                       StepTo(32)),
  SecondLine(            162, Second(V("Prerequisite")),  {137, 157, 220, 165},                       StepTo(32)),
  Right("Sight:",         45, V("Sight"),                 {222,  37, 320,  46}, {214,  37, 322,  46}, StepTo(10)),
  Right("Hit Points:",    54, V("Strength"),              {222,  46, 320,  55}, {214,  46, 322,  55}, Prompt("Hit Points:", 0, 9999, 4)),
  Right("TechLevel:",     63, V("TechLevel"),             {222,  55, 320,  64}, {214,  55, 322,  64}, StepTo(13)),
  Right("Sensors:",       72, V("Sensors"),               {222,  64, 320,  73}, {214,  64, 322,  73}, Toggle),
  Right("MultiPlay all:", 81, V("DoubleOwned"),           {222,  73, 320,  82}, {214,  73, 322,  82}, Toggle),
  Right("Passengers:",    90, V("Passengers"),            {222,  85, 320,  95}, {214,  85, 322,  95}, StepTo(10)),
  Right("Speed:",         99, V("Speed"),                 {214,  94, 320, 104}, {214,  94, 322, 104}, Prompt("Speed:", 0, 99, 2)),
};

// Buildings have no Cloakable row, so everything below Armor sits higher than on the other pages:
// Price is at 63 instead of 72. From Weapon 1 down, the left column has the same positions again.
constexpr PageRow Buildings[] = {
  Left("Ammo:",           45, B("Ammo"),                  {137,  37, 220,  46},                       AmmoStep),
  Left("Armor:",          54, B("Armor"),                 {137,  47, 220,  56},                       ArmourStep),
  Left("Price:",          63, B("Cost"),                  {137,  58, 220,  67},                       Prompt("Enter Price:", 0, 9999, 4)),
  Left("Funeral:",        72, B("Explodes"),              {137,  68, 220,  77},                       Toggle),
  Left("Owned by:",       81, B("Owner"),                 {137,  77, 220,  85},                       OwnerStep),
  Left("Does damage:",    90, B("Points"),                {137,  85, 220,  94},                       Prompt("Does damage:", 0, 999, 3)),
  Left("Capturable:",     99, B("Capturable"),            {137,  95, 220, 104},                       Toggle),
  Left("Power:",         108, B("Power"),                 {137, 105, 220, 114},                       Prompt("Does damage:", -999, 999, 4)),
  Left("Repairable:",    117, B("Repairable"),            {137, 113, 220, 122},                       Toggle),
  Left("Ore storage:",   126, B("Storage"),               {137, 123, 220, 132},                       Prompt("Does damage:", 0, 9999, 4)),
  Left("Weapon 1:",      135, B("Primary"),               {137, 130, 220, 140},                       StepTo(36)),
  Left("Weapon 2:",      144, B("Secondary"),             {137, 139, 220, 149},                       StepTo(36)),
  Left("Required:",      153, B("Prerequisite"),          {137, 148, 220, 158},                       StepTo(32)),
  SecondLine(            162, Second(B("Prerequisite")),  {137, 157, 220, 165},                       StepTo(32)),
  Right("Sight:",         45, B("Sight"),                 {222,  37, 320,  46}, {214,  37, 322,  46}, StepTo(10)),
  Right("Hit Points:",    54, B("Strength"),              {222,  46, 320,  55}, {214,  46, 322,  55}, Prompt("Hit Points:", 0, 9999, 4)),
  Right("TechLevel:",     63, B("TechLevel"),             {222,  55, 320,  64}, {214,  55, 322,  64}, StepTo(13)),
  Right("Sensors:",       72, B("Sensors"),               {222,  64, 320,  73}, {214,  64, 322,  73}, Toggle),
  Right("Place in base:", 81, B("BaseNormal"),            {222,  73, 320,  82}, {214,  73, 322,  82}, Toggle),
  Right("Distance:",      90, B("Adjacent"),              {222,  83, 320,  91}, {214,  83, 322,  91}, StepTo(15)),
  Right("Attached bib:",  99, B("Bib"),                   {222,  91, 320, 100}, {214,  91, 322, 100}, Toggle),
  Right("Waterbound:",   108, B("WaterBound"),            {222, 101, 320, 110}, {214, 101, 322, 110}, Toggle),
  Right("No power->down:",117, B("Powered"),               {222, 111, 320, 120}, {214, 111, 322, 120}, Toggle),
  Right("Unsellable:",   126, B("Unsellable"),            {222, 120, 320, 129}, {214, 120, 322, 129}, Toggle),
  LabelAt(260,
  Right("Crewed:",       135, B("Crewed"),                {222, 129, 320, 138}, {214, 129, 322, 138}, Toggle)),
};
// clang-format on

}  // namespace

// RowsOf returns references to these three objects, which last for the whole run, so callers may
// keep them.
const PageRows InfantryRows{Infantry, false};
const PageRows VehicleRows{Vehicles, false};
// Buildings are the one category that sets the second member to true.
const PageRows BuildingRows{Buildings, true};

// Valid only for an action made by Prompt: the other kinds have null words, and building a
// std::string from null is undefined.
std::string PromptText(const RowAction& action) {
  // Price on the vehicle page gives "Enter Price: (0..9999)", on the infantry page "Enter Price:
  // (-999..9999)".
  return std::string(action.prompt) + " (" + std::to_string(action.range.low) + ".." +
         std::to_string(action.range.high) + ")";
}

// A category added to the enum needs a case here; without one it gets the infantry rows.
const PageRows& RowsOf(Category category) {
  switch (category) {
    case Category::Infantry: return InfantryRows;
    case Category::Vehicle: return VehicleRows;
    case Category::Building: return BuildingRows;
  }
  // Reached only by a value that is none of the three cases.
  return InfantryRows;
}

// Returns true and fills both bounds, or returns false and leaves low and high as they were, so a
// caller must check the result before using them.
bool OfferedRange(const PageRow& row, int& low, int& high) {
  // The action alone is not enough: StepTo serves number rows as well as weapon and prerequisite
  // rows. A kind whose codec is not numeric therefore gets no range, even if its action carries a
  // max.
  if (!CodecOf(row.kind).numeric) return false;
  switch (row.action.kind) {
    case Act::StepToMax:
      low = 0;
      high = row.action.max;
      return true;
    case Act::AmmoStep:
      low = AmmoLowest;
      high = AmmoHighest;
      return true;
    // These are the same bounds that PromptText prints, so the range reported and the range shown
    // to the user agree.
    case Act::Prompt:
      low = row.action.range.low;
      high = row.action.range.high;
      return true;
    // Toggle, ArmourStep and OwnerStep end here, as they carry no numeric limits.
    default: return false;
  }
}
