/*
 * Converts between the text of key=value lines and the 16-bit values held in the records.
 * FindObject and FindField turn a section name and a key into a record and a field; ParseValue
 * trims the value and hands it to the parser for the field's kind, and StoreValue puts the result
 * into the record. A parser that refuses its text returns false with the reason in why, which
 * ValueProblem wraps with the file, line and object. ExactValueText goes the other way and refuses
 * a value that has no exact wording. No state is kept between calls.
 */
#include "output/import_values.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char* Blanks = " \t";

bool IsDigits(std::string_view text) {
  // Without this an empty text, or a sign alone such as "-", would pass the loop and count as the
  // number 0.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool ParseNumber(std::string_view text, int16_t& out, std::string& why) {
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
  // The loop stops as soon as the value passes 32768, so a long run of digits cannot overflow.
  // 32768 itself must get through, because "-32768" is valid: it is built as 32768 and negated
  // below, while "32768" without the minus fails the range check.
  long value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > 32768) break;
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) {
    why = "out of range -32768..32767";
    return false;
  }
  out = static_cast<int16_t>(value);
  return true;
}

bool ParseSwitch(std::string_view text, int16_t& out, std::string& why) {
  // The comma operator in these returns stores the value first and then yields true; out stays
  // untouched when no word matches.
  for (const char* word : {"yes", "true", "1"})
    if (SameWord(text, word)) return out = 1, true;
  for (const char* word : {"no", "false", "0"})
    if (SameWord(text, word)) return out = 0, true;
  why = "not yes or no";
  return false;
}

bool ParseArmour(std::string_view text, int16_t& out, std::string& why) {
  // Starts at 1, so armour 0 cannot be entered by name.
  for (int i = 1; i < ArmourKinds; ++i)
    if (SameWord(text, ArmourWords[i])) return out = static_cast<int16_t>(i), true;
  why = "not an armour (none, wood, light, heavy, concrete)";
  return false;
}

bool ParseOwner(std::string_view text, int16_t& out, std::string& why) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    if (SameWord(text, "soviet")) return out = 0, true;
    if (SameWord(text, "allies")) return out = 1, true;
  } else {
    // Both orders of the two sides give 2, with blanks allowed around the comma. A second comma
    // stays in b, so "allies,soviet,allies" is refused.
    std::string_view a = TrimBlanks(text.substr(0, comma)), b = TrimBlanks(text.substr(comma + 1));
    if ((SameWord(a, "allies") && SameWord(b, "soviet")) || (SameWord(a, "soviet") && SameWord(b, "allies")))
      return out = 2, true;
  }
  why = "not an owner (soviet, allies, allies,soviet)";
  return false;
}

// "none" is the weapon at 36, the one the writer names so; index 0 has no name.
bool ParseWeapon(std::string_view text, int16_t& out, std::string& why) {
  if (text == "0") return out = 0, true;  // no weapon, where a partial section must say so
  // Runs from the top down, so a name that occurs twice in WeaponKeys gives the higher index.
  for (int i = WeaponCount - 1; i >= 1; --i)
    if (SameWord(text, WeaponKeys[i])) return out = static_cast<int16_t>(i), true;
  why = "not a weapon name";
  return false;
}

bool ParseCode(std::string_view code, int16_t& out, std::string& why) {
  // Reached by a stray comma: "X," or ",X" leaves an empty code on one side, which is an error and
  // not a missing prerequisite.
  if (code.empty()) {
    why = "empty building code";
    return false;
  }
  if (code == "0") return out = 0, true;  // no building, where a partial section must say so
  for (int i = 1; i <= BuildingCount; ++i)
    if (SameWord(code, BuildingCodes[i])) return out = static_cast<int16_t>(i), true;
  why = "unknown building code " + std::string(code);
  return false;
}

// Fills out from the left and zeroes both places first, so a single code leaves out[1] at 0 and an
// empty text clears both. If the second code fails, out[0] already holds the first; use out only
// after true.
bool ParsePrerequisites(std::string_view text, int16_t out[2], std::string& why) {
  out[0] = out[1] = 0;
  if (text.empty()) return true;
  int n = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    // The last piece has no comma after it; npos as the length takes the rest of the text.
    std::string_view code = TrimBlanks(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
    // Tested before the write, since out has room for two: a third code ends here and never
    // reaches out[2].
    if (n == 2) {
      why = "more than two building codes";
      return false;
    }
    if (!ParseCode(code, out[n++], why)) return false;
    if (comma == std::string_view::npos) return true;
    from = comma + 1;
  }
}

}  // namespace

// Returns a view into the caller's text, so it lives no longer than that text. Only spaces and
// tabs go; a carriage return stays.
std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(Blanks);
  return text.substr(first, last - first + 1);
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the casts.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Records count from 1. The first match in the order of AllCategories wins, and object is left as
// it was when nothing matches.
bool FindObject(std::string_view section, ObjectRef& object) {
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      if (SameWord(section, SectionName(category, i))) {
        object = {category, i};
        return true;
      }
  return false;
}

// The result points into RecordFields, so the caller frees nothing. A key that exists but does not
// apply to this category gives null, like an unknown one.
const RecordField* FindField(std::string_view key, Category category) {
  for (const RecordField& field : RecordFields)
    if (HasField(field, category) && SameWord(key, field.key)) return &field;
  return nullptr;
}

bool ParseValue(FieldKind kind, std::string_view text, int16_t out[2], std::string& why) {
  text = TrimBlanks(text);
  // Only prerequisites use the second place; zeroing it here gives it a defined value for the
  // other kinds too.
  out[1] = 0;
  switch (kind) {
    case FieldKind::Number:
    case FieldKind::PositiveNumber: return ParseNumber(text, out[0], why);
    case FieldKind::Switch: return ParseSwitch(text, out[0], why);
    case FieldKind::Armour: return ParseArmour(text, out[0], why);
    case FieldKind::Owner: return ParseOwner(text, out[0], why);
    case FieldKind::Weapon: return ParseWeapon(text, out[0], why);
    case FieldKind::Prerequisites: return ParsePrerequisites(text, out, why);
  }
  return false;
}

// Unlike ParseCode, takes an empty text as no building. After a failure out is 0, as ParseCode
// writes it only on success.
bool ParseOneBuilding(std::string_view text, int16_t& out, std::string& why) {
  text = TrimBlanks(text);
  out = 0;
  return text.empty() || ParseCode(text, out, why);
}

// Expects value as a successful ParseValue left it for the same field; value[1] is written for
// prerequisites only, so it cannot spill into a neighbouring field.
void StoreValue(uint8_t* record, const RecordField& field, Category category, const int16_t value[2]) {
  const FieldRef ref = RefOf(field, category);
  WriteField(record, ref, value[0]);
  if (field.kind == FieldKind::Prerequisites) WriteField(record, SecondRef(ref), value[1]);
}

std::string LinePrefix(const std::string& name, int line) { return name + " line " + std::to_string(line) + ": "; }

std::string Bracketed(const ObjectRef& object) {
  std::string text = "[";
  text += SectionName(object.category, object.index);
  text += ']';
  return text;
}

std::string ValueProblem(const std::string& name, int line, const ObjectRef& object, std::string_view key,
                         std::string_view value, const std::string& why) {
  return LinePrefix(name, line) + Bracketed(object) + " " + std::string(key) + "=" +
         std::string(TrimBlanks(value)) + ": " + why;
}

// An empty result means that no problem was found. UTF-16 is tested before the NUL search because
// plain Latin text in UTF-16 is full of NUL bytes and would get the less helpful message.
std::string TextProblem(std::string_view text, const std::string& name) {
  if (text.size() > MaxImportBytes)
    return name + ": larger than 1 MiB; not a rules file";
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return name + ": UTF-16 text; save it as UTF-8 or plain text";
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    int line = 1;
    for (size_t i = 0; i < nul; ++i)
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    return LinePrefix(name, line) + "a NUL byte: not a text file";
  }
  return "";
}

// Drops a UTF-8 byte order mark, which would otherwise stick to the first line, and one Ctrl-Z at
// the very end, the old DOS end-of-file mark.
std::string_view TextBody(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  return text;
}

int CountChanges(const TablesImage& before, const TablesImage& after) {
  int changed = 0;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields) {
        if (!HasField(field, category)) continue;
        const FieldRef ref = RefOf(field, category);
        // Both prerequisites count as one field: four bytes from the first one's offset, so
        // changing both adds 1 and not 2.
        const size_t width = field.kind == FieldKind::Prerequisites ? 4 : ref.width;
        if (std::memcmp(RecordIn(before, category, i) + ref.offset, RecordIn(after, category, i) + ref.offset,
                        width) != 0)
          ++changed;
      }
  return changed;
}

// Use text only after true: a switch holding 2 sets "yes" but returns false, because "yes" would
// read back as 1.
bool ExactValueText(const RecordField& field, Category category, const uint8_t* record, std::string& text) {
  const FieldRef ref = RefOf(field, category);
  const int16_t value = ReadField(record, ref);
  switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::PositiveNumber: text = std::to_string(value); return true;
    case FieldKind::Switch:
      text = value ? "yes" : "no";
      return value == 0 || value == 1;
    case FieldKind::Armour:
      if (value < 1 || value >= ArmourKinds) return false;
      text = ArmourWords[value];
      return true;
    case FieldKind::Owner:
      if (value < 0 || value >= OwnerKinds) return false;
      text = OwnerWords[value];
      return true;
    case FieldKind::Weapon:
      // Index 0 and 36 share the name "none", which reads as 36.
      if (WeaponIndex(value) != value) return false;
      text = value == 0 ? "0" : WeaponKeys[value];
      return true;
    case FieldKind::Prerequisites: {
      const int16_t second = ReadField(record, SecondRef(ref));
      std::string b;
      if (!ExactBuildingText(value, text) || !ExactBuildingText(second, b)) return false;
      // A second code of 0 is left out, as reading fills it with 0 anyway. A first of 0 must stay:
      // "0,X" keeps X in the second place, where "X" alone would move it to the first.
      if (second != 0) text += "," + b;
      return true;
    }
  }
  return false;
}

// A value that BuildingIndex would change has no exact text. 0 becomes "0", which ParseCode reads
// back as no building.
bool ExactBuildingText(int16_t value, std::string& text) {
  if (BuildingIndex(value) != value) return false;
  text = value == 0 ? "0" : BuildingCodes[value];
  return true;
}
