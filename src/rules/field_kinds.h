// Each kind of record field described once: its bytes, its words, its text in RULES.INI and
// in a spreadsheet cell, how that text reads back, and how a property page and an import's
// change line show it. The writer, the readers, the change lines and the pages ask a field's
// codec for these and switch on no kind; a new kind is one entry of KindCodecs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class FieldKind : uint8_t {
  Number,          // i16, always written
  PositiveNumber,  // i16, written only when greater than 0
  Switch,          // u8, yes/no
  Armour,          // i16 ArmorKind 1..5
  Owner,           // u8 OwnerKind 0..2
  Weapon,          // i16 index into WeaponKeys, no line for 0
  Prerequisites,   // two i16 building indices, one line "Prerequisite=A,B"
};

// A field's value as its record holds it; [1] is the second prerequisite, 0 for other kinds.
using FieldValue = std::array<int16_t, 2>;

// What an empty spreadsheet cell means: a refused value, the value kept, or 0.
enum class EmptyCell : uint8_t { Refused, Kept, Zero };

// Room for a page's number text, so that drawing a page allocates nothing.
using PageDigits = char[8];

struct KindCodec {
  FieldKind kind;
  const char* name;     // how tests and tools call the kind
  uint8_t width;        // bytes of one value: 1 (u8) or 2 (i16)
  uint8_t values;       // values of one field; each has its own spreadsheet column Key1, Key2
  bool alwaysWritten;   // the writer writes its line whatever the value
  bool zeroByAbsence;   // the writer leaves 0 out: a complete section's absent key means 0
  bool numeric;         // a number, which a page steps or prompts through a range
  EmptyCell emptyCell;  // of its column, when it has one column
  const char* offered;  // what a page offers, in the docs' words; "" for a number
  // The text after "Key=" as the writer writes it; false where it writes no line.
  bool (*iniText)(FieldValue value, std::string& text);
  // The text parse reads back as exactly value, whether or not the section around it is
  // complete; false when no text does (a value only a damaged settings block holds).
  bool (*exactText)(FieldValue value, std::string& text);
  // A value written as the writer writes it, blanks around it trimmed; false and why when refused.
  bool (*parse)(std::string_view text, FieldValue& value, std::string& why);
  // One value's spreadsheet cell, exact cell and cell reading; nullptr where these are the
  // field's own (iniText or "", exactText, parse).
  std::string (*cellText)(int16_t value);
  bool (*exactCellText)(int16_t value, std::string& text);
  bool (*parseCell)(std::string_view text, int16_t& value, std::string& why);
  // One value as a property page shows it; digits holds a number's text.
  std::string_view (*pageText)(int16_t value, PageDigits& digits);
  // The value as an import's change line shows it: the page's words, the file's beside them.
  std::string (*changeText)(FieldValue value);
};

namespace kind_codecs {
bool NumberText(FieldValue value, std::string& text);
bool PositiveText(FieldValue value, std::string& text);
bool ParseNumber(std::string_view text, FieldValue& value, std::string& why);
std::string NumberCell(int16_t value);
std::string_view NumberPage(int16_t value, PageDigits& digits);
std::string NumberChange(FieldValue value);

bool SwitchText(FieldValue value, std::string& text);
bool ExactSwitchText(FieldValue value, std::string& text);
bool ParseSwitch(std::string_view text, FieldValue& value, std::string& why);
std::string_view SwitchPage(int16_t value, PageDigits& digits);
std::string SwitchChange(FieldValue value);

bool ArmourText(FieldValue value, std::string& text);
bool ParseArmour(std::string_view text, FieldValue& value, std::string& why);
std::string_view ArmourPage(int16_t value, PageDigits& digits);
std::string ArmourChange(FieldValue value);

bool OwnerText(FieldValue value, std::string& text);
bool ParseOwner(std::string_view text, FieldValue& value, std::string& why);
std::string_view OwnerPage(int16_t value, PageDigits& digits);
std::string OwnerChange(FieldValue value);

bool WeaponText(FieldValue value, std::string& text);
bool ExactWeaponText(FieldValue value, std::string& text);
bool ParseWeapon(std::string_view text, FieldValue& value, std::string& why);
std::string_view WeaponPage(int16_t value, PageDigits& digits);
std::string WeaponChange(FieldValue value);

bool PrerequisitesText(FieldValue value, std::string& text);
bool ExactPrerequisitesText(FieldValue value, std::string& text);
bool ParsePrerequisites(std::string_view text, FieldValue& value, std::string& why);
std::string BuildingCell(int16_t value);
bool ExactBuildingText(int16_t value, std::string& text);
bool ParseBuilding(std::string_view text, int16_t& value, std::string& why);
std::string_view BuildingPage(int16_t value, PageDigits& digits);
std::string PrerequisitesChange(FieldValue value);
}  // namespace kind_codecs

// clang-format off
inline constexpr KindCodec KindCodecs[] = {
  {FieldKind::Number, "number", 2, 1, true, false, true, EmptyCell::Refused, "",
   kind_codecs::NumberText, kind_codecs::NumberText, kind_codecs::ParseNumber,
   kind_codecs::NumberCell, nullptr, nullptr, kind_codecs::NumberPage, kind_codecs::NumberChange},
  {FieldKind::PositiveNumber, "positive number", 2, 1, false, true, true, EmptyCell::Refused, "",
   kind_codecs::PositiveText, kind_codecs::NumberText, kind_codecs::ParseNumber,
   kind_codecs::NumberCell, nullptr, nullptr, kind_codecs::NumberPage, kind_codecs::NumberChange},
  {FieldKind::Switch, "switch", 1, 1, true, false, false, EmptyCell::Refused, "yes, no",
   kind_codecs::SwitchText, kind_codecs::ExactSwitchText, kind_codecs::ParseSwitch,
   nullptr, nullptr, nullptr, kind_codecs::SwitchPage, kind_codecs::SwitchChange},
  {FieldKind::Armour, "armour", 2, 1, false, false, false, EmptyCell::Kept, "none, wood, light, heavy, concrete",
   kind_codecs::ArmourText, kind_codecs::ArmourText, kind_codecs::ParseArmour,
   nullptr, nullptr, nullptr, kind_codecs::ArmourPage, kind_codecs::ArmourChange},
  {FieldKind::Owner, "owner", 1, 1, false, false, false, EmptyCell::Kept, "S, A, A,S (see owners)",
   kind_codecs::OwnerText, kind_codecs::OwnerText, kind_codecs::ParseOwner,
   nullptr, nullptr, nullptr, kind_codecs::OwnerPage, kind_codecs::OwnerChange},
  {FieldKind::Weapon, "weapon", 2, 1, false, true, false, EmptyCell::Zero, "a weapon (see weapons)",
   kind_codecs::WeaponText, kind_codecs::ExactWeaponText, kind_codecs::ParseWeapon,
   nullptr, nullptr, nullptr, kind_codecs::WeaponPage, kind_codecs::WeaponChange},
  {FieldKind::Prerequisites, "prerequisites", 2, 2, false, true, false, EmptyCell::Refused,
   "a building (see buildings)",
   kind_codecs::PrerequisitesText, kind_codecs::ExactPrerequisitesText, kind_codecs::ParsePrerequisites,
   kind_codecs::BuildingCell, kind_codecs::ExactBuildingText, kind_codecs::ParseBuilding,
   kind_codecs::BuildingPage, kind_codecs::PrerequisitesChange},
};
// clang-format on

constexpr const KindCodec& CodecOf(FieldKind kind) { return KindCodecs[static_cast<int>(kind)]; }
constexpr bool InOrder() {
  for (int k = 0; k < static_cast<int>(std::size(KindCodecs)); ++k)
    if (static_cast<int>(KindCodecs[k].kind) != k) return false;
  return true;
}
static_assert(InOrder(), "KindCodecs is in the order of FieldKind");

// A field's value read from text as the writer writes it, blanks around it trimmed.
bool ParseValue(FieldKind kind, std::string_view text, FieldValue& value, std::string& why);
// One value's spreadsheet cell as the export writes it.
std::string CellText(FieldKind kind, int16_t value);
// One value's cell that ParseCell reads back as exactly value; false when no text does.
bool ExactCellText(FieldKind kind, int16_t value, std::string& text);
// One value read from its own spreadsheet column, blanks trimmed.
bool ParseCell(FieldKind kind, std::string_view text, int16_t& value, std::string& why);

// Words of the INI values; ArmourWords[0] is no armour and is never written.
constexpr int ArmourKinds = 6;
extern const char* const ArmourWords[ArmourKinds];
constexpr int OwnerKinds = 3;
extern const char* const OwnerWords[OwnerKinds];
// The owners as the property pages show them.
extern const char* const OwnerLetters[OwnerKinds];
