/*
 * Converts field values to text and back, with a group of functions for each kind: the line in
 * RULES.INI, the text that reads back exactly, the page text and the change line. The functions at
 * the end are the way in. They look up the kind's codec, trim the text before parsing, and use the
 * field's own functions where the codec has none for cells. A parser returns true with value set,
 * or false with the reason in why. Writers return false where the value has no text, so their
 * result must be checked before the text is used.
 */
#include "rules/field_kinds.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "rules/tables.h"
#include "rules/words.h"

// The index is the stored value, so the order is part of the data format. The null at 0 is why
// loops over these words start at 1.
const char* const ArmourWords[ArmourKinds] = {nullptr, "none", "wood", "light", "heavy", "concrete"};
const char* const OwnerWords[OwnerKinds] = {"soviet", "allies", "allies,soviet"};
const char* const OwnerLetters[OwnerKinds] = {"S", "A", "A,S"};

namespace {

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Null for 0 as well as for values outside the table; callers test for it before making a string
// or view.
const char* ArmourWord(int16_t value) { return value >= 1 && value < ArmourKinds ? ArmourWords[value] : nullptr; }
bool IsOwner(int16_t value) { return value >= 0 && value < OwnerKinds; }
// Any non-zero byte counts as yes.
const char* SwitchWord(int16_t value) { return YesNoTexts[value != 0 ? 1 : 0]; }

bool Word(const char* word, std::string& text) {
  if (word == nullptr) return false;
  text = word;
  return true;
}

// The page's word, and the file's beside it where they differ: "Rifle (M1Carbine)".
std::string PageAndFile(const char* page, const char* file) {
  return SameWord(page, file) ? page : std::string(page) + " (" + file + ")";
}

// One building of a prerequisite as the change line shows it; "none" for no building.
std::string BuildingWords(int16_t value) {
  if (value == 0) return "none";
  // A value BuildingIndex would change is shown as its bare number, so the two tables are indexed
  // only with values it leaves as they are.
  if (BuildingIndex(value) != value) return std::to_string(value);
  return PageAndFile(BuildingTitles[value], BuildingCodes[value]);
}

// The nearest weapon names, up to three of those at the least distance.
std::string NearestWeapons(std::string_view text) {
  // Two passes: the first finds the least distance, the second lists the first three keys at that
  // distance in table order. Index 0 takes no part.
  int best = 1 << 30;
  for (int i = 1; i < WeaponCount; ++i) best = std::min(best, WordDistance(text, WeaponKeys[i]));
  std::string nearest;
  int listed = 0;
  for (int i = 1; i < WeaponCount && listed < 3; ++i)
    if (WordDistance(text, WeaponKeys[i]) == best) nearest += (listed++ ? ", " : "") + std::string(WeaponKeys[i]);
  return nearest;
}

}  // namespace

namespace kind_codecs {

bool NumberText(FieldValue value, std::string& text) {
  text = std::to_string(value[0]);
  return true;
}

// Zero and negative values get no line. The exact text of this kind is NumberText instead, so such
// a value can still be spelled out where it must be.
bool PositiveText(FieldValue value, std::string& text) { return value[0] > 0 && NumberText(value, text); }

bool ParseNumber(std::string_view text, FieldValue& value, std::string& why) {
  // At most one sign is taken off, and what remains must be digits, so "+-5" and a lone "-" are
  // both refused.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (!IsDigits(digits)) {
    why = "not a whole number";
    return false;
  }
  long number = 0;
  for (char c : digits) {
    number = number * 10 + (c - '0');
    // Stopping here keeps a long run of digits from overflowing. The limit is 32768 and not 32767
    // because the sign is applied later: "-32768" passes with 32768 and becomes -32768, while
    // "99999999" stops at 99999 and is refused below.
    if (number > 32768) break;
  }
  if (negative) number = -number;
  if (number < -32768 || number > 32767) {
    why = "out of range -32768..32767";
    return false;
  }
  value[0] = static_cast<int16_t>(number);
  return true;
}

std::string NumberCell(int16_t value) { return std::to_string(value); }

std::string_view NumberPage(int16_t value, PageDigits& digits) {
  // The longest text, "-32768", takes six of the eight characters, so the conversion can't run out
  // of room. The view points into digits, has no terminating zero and lasts only as long as that
  // buffer.
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, static_cast<size_t>(end - digits)};
}

std::string NumberChange(FieldValue value) { return std::to_string(value[0]); }

bool SwitchText(FieldValue value, std::string& text) { return Word(SwitchWord(value[0]), text); }

// A byte such as 2 is shown as yes but would read back as 1, so it has no exact text.
bool ExactSwitchText(FieldValue value, std::string& text) {
  return SwitchText(value, text) && (value[0] == 0 || value[0] == 1);
}

bool ParseSwitch(std::string_view text, FieldValue& value, std::string& why) {
  for (const char* word : {YesNoTexts[1], "true", "1"})
    if (SameWord(text, word)) return value[0] = 1, true;
  for (const char* word : {YesNoTexts[0], "false", "0"})
    if (SameWord(text, word)) return value[0] = 0, true;
  why = "not yes or no";
  return false;
}

std::string_view SwitchPage(int16_t value, PageDigits&) { return SwitchWord(value); }

std::string SwitchChange(FieldValue value) { return SwitchWord(value[0]); }

bool ArmourText(FieldValue value, std::string& text) { return Word(ArmourWord(value[0]), text); }

bool ParseArmour(std::string_view text, FieldValue& value, std::string& why) {
  for (int i = 1; i < ArmourKinds; ++i)
    if (SameWord(text, ArmourWords[i])) return value[0] = static_cast<int16_t>(i), true;
  why = std::string("not an armour (") + CodecOf(FieldKind::Armour).offered + ")";
  return false;
}

std::string_view ArmourPage(int16_t value, PageDigits&) {
  // The null must be caught here, since a string_view can't be made from a null pointer.
  const char* word = ArmourWord(value);
  return word != nullptr ? word : "";
}

std::string ArmourChange(FieldValue value) {
  const char* word = ArmourWord(value[0]);
  return word != nullptr ? word : std::to_string(value[0]);
}

bool OwnerText(FieldValue value, std::string& text) { return IsOwner(value[0]) && Word(OwnerWords[value[0]], text); }

bool ParseOwner(std::string_view text, FieldValue& value, std::string& why) {
  // The comma decides the form first. With one, the two halves must be different owners, so
  // "allies , soviet" gives 2 and "allies,allies" is refused. A second comma stays in the right
  // half, which then matches neither word.
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    if (SameWord(text, OwnerWords[0])) return value[0] = 0, true;
    if (SameWord(text, OwnerWords[1])) return value[0] = 1, true;
  } else {
    // Both owners, in either order.
    const char *soviet = OwnerWords[0], *allies = OwnerWords[1];
    std::string_view a = TrimBlanks(text.substr(0, comma)), b = TrimBlanks(text.substr(comma + 1));
    if ((SameWord(a, allies) && SameWord(b, soviet)) || (SameWord(a, soviet) && SameWord(b, allies)))
      return value[0] = 2, true;
  }
  why = "not an owner (soviet, allies, allies,soviet)";
  return false;
}

std::string_view OwnerPage(int16_t value, PageDigits&) { return IsOwner(value) ? OwnerLetters[value] : ""; }

std::string OwnerChange(FieldValue value) {
  if (!IsOwner(value[0])) return std::to_string(value[0]);
  return PageAndFile(OwnerLetters[value[0]], OwnerWords[value[0]]);
}

bool WeaponText(FieldValue value, std::string& text) {
  return WeaponIndex(value[0]) != 0 && Word(WeaponKeys[WeaponIndex(value[0])], text);
}

// Index 0 and 36 share the name "none", which reads as 36; "0" is no weapon.
bool ExactWeaponText(FieldValue value, std::string& text) {
  // Only an index that WeaponIndex leaves unchanged can be read back as itself; others have no
  // exact text.
  if (WeaponIndex(value[0]) != value[0]) return false;
  text = value[0] == 0 ? "0" : WeaponKeys[value[0]];
  return true;
}

// "none" is the weapon at 36, the one the writer names so; index 0 has no name.
bool ParseWeapon(std::string_view text, FieldValue& value, std::string& why) {
  if (text == "0") return value[0] = 0, true;  // no weapon, where a partial section must say so
  // The loop ends at 1, so the name index 0 shares can't be read as 0. Going downwards, the
  // highest index wins if a key occurs twice.
  for (int i = WeaponCount - 1; i >= 1; --i)
    if (SameWord(text, WeaponKeys[i])) return value[0] = static_cast<int16_t>(i), true;
  why = "not a weapon name";
  // Empty text gets no suggestions, as there is nothing to compare the names with.
  if (!text.empty()) why += " (nearest: " + NearestWeapons(text) + ")";
  return false;
}

std::string_view WeaponPage(int16_t value, PageDigits&) { return WeaponTitles[WeaponIndex(value)]; }

std::string WeaponChange(FieldValue value) {
  if (value[0] == 0) return "no weapon";
  if (WeaponIndex(value[0]) != value[0]) return std::to_string(value[0]);
  return PageAndFile(WeaponTitles[value[0]], WeaponKeys[value[0]]);
}

// With no first prerequisite the second stands alone.
bool PrerequisitesText(FieldValue value, std::string& text) {
  int a = BuildingIndex(value[0]), b = BuildingIndex(value[1]);
  // The positions are not kept: {0, 5} writes only the code of 5, which reads back as {5, 0}.
  // ExactPrerequisitesText is for callers that need the places kept.
  if (a == 0) std::swap(a, b);
  if (a == 0) return false;
  text = BuildingCodes[a];
  if (b != 0) text += std::string(",") + BuildingCodes[b];
  return true;
}

bool ExactPrerequisitesText(FieldValue value, std::string& text) {
  std::string second;
  if (!ExactBuildingText(value[0], text) || !ExactBuildingText(value[1], second)) return false;
  // A second value of 0 is left out because the parser starts from zeros. A first value of 0 is
  // written, so {0, 5} becomes "0," and the code of 5, and {0, 0} becomes "0".
  if (value[1] != 0) text += "," + second;
  return true;
}

bool ParsePrerequisites(std::string_view text, FieldValue& value, std::string& why) {
  // Empty text means no prerequisites, and a single code leaves the second value 0.
  value = {0, 0};
  if (text.empty()) return true;
  size_t n = 0, from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    std::string_view code = TrimBlanks(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
    // Tested before the piece is looked at, so a comma after two codes is reported as too many,
    // while one after a single code is an empty code.
    if (n == value.size()) {
      why = "more than two building codes";
      return false;
    }
    if (code.empty()) {
      why = "empty building code";
      return false;
    }
    if (!ParseBuilding(code, value[n++], why)) return false;
    if (comma == std::string_view::npos) return true;
    from = comma + 1;
  }
}

std::string BuildingCell(int16_t value) { return BuildingIndex(value) == 0 ? "" : BuildingCodes[BuildingIndex(value)]; }

// A building code, or "0" for none.
bool ExactBuildingText(int16_t value, std::string& text) {
  if (BuildingIndex(value) != value) return false;
  text = value == 0 ? "0" : BuildingCodes[value];
  return true;
}

// One building code, "0" or nothing for no building.
bool ParseBuilding(std::string_view code, int16_t& value, std::string& why) {
  // Cleared first, so a refused code leaves 0. Empty text is accepted for the sake of spreadsheet
  // cells; ParsePrerequisites turns away empty pieces before calling this.
  value = 0;
  if (code.empty() || code == "0") return true;  // no building, where a partial section must say so
  for (int i = 1; i <= BuildingCount; ++i)
    if (SameWord(code, BuildingCodes[i])) return value = static_cast<int16_t>(i), true;
  why = "unknown building code " + Excerpt(code);
  return false;
}

std::string_view BuildingPage(int16_t value, PageDigits&) {
  const int building = BuildingIndex(value);
  return building == 0 ? "none" : BuildingTitles[building];
}

std::string PrerequisitesChange(FieldValue value) {
  if (value[0] == 0 && value[1] == 0) return "no building";
  // An empty first place is still named when the second is filled, so {0, 5} starts with "none, "
  // and differs from {5, 0}.
  return value[1] == 0 ? BuildingWords(value[0]) : BuildingWords(value[0]) + ", " + BuildingWords(value[1]);
}

}  // namespace kind_codecs

bool ParseValue(FieldKind kind, std::string_view text, FieldValue& value, std::string& why) {
  // Kinds with one value set only the first element, so the second has to be cleared here.
  value = {0, 0};
  return CodecOf(kind).parse(TrimBlanks(text), value, why);
}

std::string CellText(FieldKind kind, int16_t value) {
  const KindCodec& codec = CodecOf(kind);
  if (codec.cellText) return codec.cellText(value);
  std::string text;
  // Where the writer would write no line, the cell is empty, as for armour 0.
  return codec.iniText({value, 0}, text) ? text : "";
}

bool ExactCellText(FieldKind kind, int16_t value, std::string& text) {
  const KindCodec& codec = CodecOf(kind);
  return codec.exactCellText ? codec.exactCellText(value, text) : codec.exactText({value, 0}, text);
}

bool ParseCell(FieldKind kind, std::string_view text, int16_t& value, std::string& why) {
  const KindCodec& codec = CodecOf(kind);
  // Prerequisites have a column for each value and read a single building here. Other kinds go
  // through the parser of the whole field.
  if (codec.parseCell) return codec.parseCell(TrimBlanks(text), value, why);
  FieldValue both{};
  const bool parsed = ParseValue(kind, text, both, why);
  // Assigned even on failure: a refused cell leaves 0, not the earlier value, so a caller that
  // wants to keep the old one must hold it itself.
  value = both[0];
  return parsed;
}
