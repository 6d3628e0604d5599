/*
 * Turns the words of a rules file into field values and back, and finds the objects and fields
 * they name. ParseValue trims a text and hands it to the parser of its kind, which fills the value
 * or says why not; StoreValue then writes the value to a record. ExactValueText goes the other way
 * and gives text that the parsers read back as the same number. The lookups share name lists built
 * on first use, in the order ObjectNumber counts. FinishImport comes last, replacing the tables
 * when nothing was refused.
 */
#include "rule_files/import_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

constexpr const char* Blanks = " \t";

// Empty text is no number, so a sign standing alone is refused by ParseNumber.
bool IsDigits(std::string_view text) {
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
  long value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // Stops early so that a long row of digits cannot overflow: the value is at most 32768 before
    // a step, hence at most 327689 after it. 32768 itself passes, because "-32768" needs it;
    // without the minus the range test below refuses it.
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

// The comma in the return sets out first and then yields true; on failure out is left alone. The
// other word parsers use the same form.
bool ParseSwitch(std::string_view text, int16_t& out, std::string& why) {
  for (const char* word : {YesNoTexts[1], "true", "1"})
    if (SameWord(text, word)) return out = 1, true;
  for (const char* word : {YesNoTexts[0], "false", "0"})
    if (SameWord(text, word)) return out = 0, true;
  why = "not yes or no";
  return false;
}

bool ParseArmour(std::string_view text, int16_t& out, std::string& why) {
  // Starts at 1, so entry 0 is not compared.
  for (int i = 1; i < ArmourKinds; ++i)
    if (SameWord(text, ArmourWords[i])) return out = static_cast<int16_t>(i), true;
  why = "not an armour (none, wood, light, heavy, concrete)";
  return false;
}

// One name gives 0 or 1, the two together give 2. "allies , soviet" is 2 as well, since both parts
// are trimmed; the same name twice is refused, and so is a third name, which would stay in the
// second part.
bool ParseOwner(std::string_view text, int16_t& out, std::string& why) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    if (SameWord(text, OwnerWords[0])) return out = 0, true;
    if (SameWord(text, OwnerWords[1])) return out = 1, true;
  } else {
    // Both owners, in either order.
    const char *soviet = OwnerWords[0], *allies = OwnerWords[1];
    std::string_view a = TrimBlanks(text.substr(0, comma)), b = TrimBlanks(text.substr(comma + 1));
    if ((SameWord(a, allies) && SameWord(b, soviet)) || (SameWord(a, soviet) && SameWord(b, allies)))
      return out = 2, true;
  }
  why = "not an owner (soviet, allies, allies,soviet)";
  return false;
}

// "none" is the weapon at 36, the one the writer names so; index 0 has no name.
bool ParseWeapon(std::string_view text, int16_t& out, std::string& why) {
  if (text == "0") return out = 0, true;  // no weapon, where a partial section must say so
  // Counts down, so of two entries with the same name the higher index wins.
  for (int i = WeaponCount - 1; i >= 1; --i)
    if (SameWord(text, WeaponKeys[i])) return out = static_cast<int16_t>(i), true;
  why = "not a weapon name";
  // Empty text is near to nothing in particular, so it gets no suggestions.
  if (text.empty()) return false;
  // The nearest names, up to three of those at the least distance.
  int best = 1 << 30;
  // Two passes: the first finds the least distance, the second lists the names at it in table
  // order. There is no upper limit, so a text far from them all still gets suggestions.
  for (int i = 1; i < WeaponCount; ++i) best = std::min(best, WordDistance(text, WeaponKeys[i]));
  std::string nearest;
  int listed = 0;
  for (int i = 1; i < WeaponCount && listed < 3; ++i)
    if (WordDistance(text, WeaponKeys[i]) == best) {
      nearest += (listed++ ? ", " : "") + std::string(WeaponKeys[i]);
    }
  why += " (nearest: " + nearest + ")";
  return false;
}

// Empty is an error here; callers that allow an empty text test for it first.
bool ParseCode(std::string_view code, int16_t& out, std::string& why) {
  if (code.empty()) {
    why = "empty building code";
    return false;
  }
  if (code == "0") return out = 0, true;  // no building, where a partial section must say so
  for (int i = 1; i <= BuildingCount; ++i)
    if (SameWord(code, BuildingCodes[i])) return out = static_cast<int16_t>(i), true;
  why = "unknown building code " + Shown(code);
  return false;
}

bool ParsePrerequisites(std::string_view text, int16_t out[2], std::string& why) {
  // Cleared first, so a single code leaves the second at 0 and empty text means no prerequisites.
  out[0] = out[1] = 0;
  if (text.empty()) return true;
  int n = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    std::string_view code = TrimBlanks(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
    // Tested before the store below, which would otherwise write past out[1]. For "A,B,C" it
    // strikes at C, and "A,B," fails here too because of its empty third part.
    if (n == 2) {
      why = "more than two building codes";
      return false;
    }
    if (!ParseCode(code, out[n++], why)) return false;
    if (comma == std::string_view::npos) return true;
    // At most the length of the text, where substr still gives an empty view; a comma at the end
    // after one code is therefore refused as an empty code.
    from = comma + 1;
  }
}

}  // namespace

// Gives a view into the caller's text, not a copy; a text of nothing but blanks gives an empty
// view.
std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(Blanks);
  return text.substr(first, last - first + 1);
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (x != y && (x | 0x20) != (y | 0x20)) return false;
    // Setting bit 0x20 also makes other pairs equal, such as '[' (0x5B) and '{' (0x7B), so
    // characters that differ must be letters. Bytes beyond ASCII match only themselves.
    if (x != y && ((x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
  }
  return true;
}

// Chosen by the first letter alone, in lower case.
std::string ArticleWord(Category category) {
  const std::string word = InfoOf(category).word;
  return (std::string_view("aeiou").find(word[0]) != std::string_view::npos ? "an " : "a ") + word;
}

// The edit distance by rows: inserting, deleting or replacing a letter costs 1, and so does
// swapping two neighbours. Case does not count.
int WordDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; };
  // Three rows of the table suffice for the swap of two letters; short words need no heap.
  constexpr size_t Short = 64;
  // Left unset: last is filled below, row is written before it is read, and before is not read
  // until the second letter of a, when it holds a finished row.
  int rows[3][Short + 1];
  std::vector<int> heap;
  int *before = rows[0], *last = rows[1], *row = rows[2];
  // Rows are as long as b plus one, so its length alone decides; a may be longer without needing
  // the heap.
  if (b.size() > Short) {
    heap.resize(3 * (b.size() + 1));
    before = heap.data();
    last = before + b.size() + 1;
    row = last + b.size() + 1;
  }
  // Making the first j letters of b out of nothing takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) last[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      // The swap looks two rows back. For "Csot" and "Cost" at i = 3, j = 3 the letters cross, and
      // before[1] + 1 = 0 + 1 gives 1, where replacing both would give 2.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // The two swaps rotate the rows: the finished one becomes last, the previous one before, and
    // the oldest is free to be overwritten.
    std::swap(before, last);
    std::swap(last, row);
  }
  // The rotation has left the newest row in last; with an empty a it is still the starting row,
  // which gives the length of b.
  return last[b.size()];
}

// Within two edits, and fewer edits than the name has letters ("AI" is not a misspelt "E1").
// Words whose lengths differ by more than two are never within two edits.
bool NearEnough(std::string_view word, std::string_view name) {
  // Sizes are unsigned, so the smaller is taken from the larger.
  const size_t apart = word.size() > name.size() ? word.size() - name.size() : name.size() - word.size();
  if (apart > 2) return false;
  const int distance = WordDistance(word, name);
  return distance <= 2 && distance < static_cast<int>(name.size());
}

namespace {

struct NamedObject {
  std::string_view name;
  ObjectRef object;
};

// Built on the first call. The position of an entry equals its ObjectNumber, as both go through
// AllCategories and count each from index 1. The names are views, so the text SectionName gives
// must last as long as the program.
const std::array<NamedObject, ObjectCount>& ObjectNames() {
  static const std::array<NamedObject, ObjectCount> names = [] {
    std::array<NamedObject, ObjectCount> all{};
    size_t n = 0;
    for (Category category : AllCategories)
      for (int i = 1; i <= InfoOf(category).count; ++i) all[n++] = {SectionName(category, i), {category, i}};
    return all;
  }();
  return names;
}

// Position f here belongs to RecordFields[f]; FindField relies on that.
const std::vector<std::string_view>& FieldKeys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> all;
    for (const RecordField& field : RecordFields) all.push_back(field.key);
    return all;
  }();
  return keys;
}

size_t LongestObjectName() {
  static const size_t longest = [] {
    size_t n = 0;
    for (const NamedObject& named : ObjectNames()) n = std::max(n, named.name.size());
    return n;
  }();
  return longest;
}

}  // namespace

bool NearestObject(std::string_view section, ObjectRef& object) {
  // A text more than two letters longer than the longest name is over two edits from them all, so
  // the scan can be skipped.
  if (section.size() > LongestObjectName() + 2) return false;
  // One more than NearEnough allows, so the first near name is taken. The strict comparison below
  // keeps the earlier object on a tie, and object stays untouched when none is near.
  int best = 3;
  for (const NamedObject& named : ObjectNames())
    if (NearEnough(section, named.name)) {
      const int distance = WordDistance(section, named.name);
      if (distance < best) {
        best = distance;
        object = named.object;
      }
    }
  return best < 3;
}

// Case does not count; object is set only when a name matches.
bool FindObject(std::string_view section, ObjectRef& object) {
  if (section.size() > LongestObjectName()) return false;
  for (const NamedObject& named : ObjectNames())
    if (SameWord(section, named.name)) {
      object = named.object;
      return true;
    }
  return false;
}

// The category is part of the test, so the search goes on past a field with the same key that this
// category lacks.
const RecordField* FindField(std::string_view key, Category category) {
  const auto& keys = FieldKeys();
  for (size_t f = 0; f < keys.size(); ++f)
    if (SameWord(key, keys[f]) && HasField(RecordFields[f], category)) return &RecordFields[f];
  return nullptr;
}

bool ParseValue(FieldKind kind, std::string_view text, int16_t out[2], std::string& why) {
  text = TrimBlanks(text);
  // Kinds with a single value leave the second at 0. After a failure out[0] is not to be used, as
  // it may never have been set.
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

// Unlike ParseCode it takes an empty text, as 0 for no building.
bool ParseOneBuilding(std::string_view text, int16_t& out, std::string& why) {
  text = TrimBlanks(text);
  out = 0;
  return text.empty() || ParseCode(text, out, why);
}

void StoreValue(uint8_t* record, const RecordField& field, Category category, const int16_t value[2]) {
  const FieldRef ref = RefOf(field, category);
  WriteField(record, ref, value[0]);
  // The second value counts for prerequisites alone; for other kinds value[1] is ignored.
  if (field.kind == FieldKind::Prerequisites) WriteField(record, SecondRef(ref), value[1]);
}

std::string LinePrefix(const std::string& name, int line) { return name + " line " + std::to_string(line) + ": "; }

std::string Bracketed(const ObjectRef& object) {
  std::string text = "[";
  text += SectionName(object.category, object.index);
  text += ']';
  return text;
}

std::string Shown(std::string_view text) {
  // Counted in characters: a UTF-8 sequence is not cut; a byte that continues no sequence
  // is a character of its own.
  size_t chars = 0, end = 0, cut = 0;
  int pending = 0;  // continuation bytes the last lead byte still owns
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80 && pending > 0) {
      --pending;
      continue;
    }
    // The lead byte tells how many bytes follow: 0xC3 one, 0xE2 two, 0xF0 three. Other bytes set
    // 0, so they stand alone.
    pending = c >= 0xF0 && c <= 0xF7 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC0 && c <= 0xDF ? 1 : 0;
    // Remembers where to cut so that the dots still fit. Were ShownChars 20, this would be the
    // start of the 18th character: 17 are kept and three dots make 20.
    if (chars == ShownChars - 3) cut = i;
    if (++chars > ShownChars) {
      end = cut;
      break;
    }
  }
  if (chars <= ShownChars) return std::string(text);
  return std::string(text.substr(0, end)) + "...";
}

// Key and value are shortened separately, so a long value cannot push out the reason at the end.
std::string ValueProblem(const std::string& name, int line, const ObjectRef& object, std::string_view key,
                         std::string_view value, const std::string& why) {
  return LinePrefix(name, line) + Bracketed(object) + " " + Shown(key) + "=" + Shown(TrimBlanks(value)) + ": " + why;
}

std::string AbsentObjectsNote(const std::string& name, int absent) {
  return name + ": " + std::to_string(absent) +
         (absent == 1 ? " object not in the file kept its values" : " objects not in the file kept their values");
}

// The ZIP mark is tested first, so a spreadsheet over the size limit still gets the advice to save
// it as CSV.
std::string TextProblem(std::string_view text, const std::string& name) {
  // .xlsx and .ods are ZIP archives.
  if (text.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    return name + ": a spreadsheet file: save it as CSV (comma or semicolon separated)";
  if (text.size() > MaxImportBytes)
    return name + ": larger than 1 MiB; not a rules file";
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return name + ": UTF-16 text; save it as UTF-8 or plain text";
  // No text holds a zero byte; pictures, archives and programs all do.
  if (text.find('\0') != std::string_view::npos) return name + ": not a text file";
  return "";
}

// Narrows the view without copying, so the result lives no longer than the caller's text.
std::string_view TextBody(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  return text;
}

std::vector<ValueChange> Changes(const TablesImage& before, const TablesImage& after) {
  std::vector<ValueChange> changes;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields) {
        if (!HasField(field, category)) continue;
        const FieldRef ref = RefOf(field, category);
        const uint8_t* a = RecordIn(before, category, i);
        const uint8_t* b = RecordIn(after, category, i);
        // The second numbers start at 0 on both sides, so they cannot differ for kinds that have
        // only one.
        ValueChange change{{category, i}, &field, {ReadField(a, ref), 0}, {ReadField(b, ref), 0}};
        if (field.kind == FieldKind::Prerequisites) {
          change.before[1] = ReadField(a, SecondRef(ref));
          change.after[1] = ReadField(b, SecondRef(ref));
        }
        if (change.before[0] != change.after[0] || change.before[1] != change.after[1]) changes.push_back(change);
      }
  return changes;
}

ImportReport FinishImport(ImportReport report, const TablesImage& read, TablesImage& tables,
                          const ValueLines& lines) {
  // After a refusal tables stays as it was, even if other values were read without a problem.
  if (!report.Accepted()) return report;
  report.changes = Changes(tables, read);
  for (ValueChange& change : report.changes) change.line = lines.Of(change.object, *change.field);
  report.changed = static_cast<int>(report.changes.size());
  // Last, because Changes needs the old values to compare with.
  tables = read;
  return report;
}

// Numbers count from 0 across the categories. If the first category had 10 objects, index 1 of the
// second would get 10 + 1 - 1 = 10.
int ObjectNumber(const ObjectRef& object) {
  int base = 0;
  for (Category category : AllCategories) {
    if (category == object.category) return base + object.index - 1;
    base += InfoOf(category).count;
  }
  return 0;
}

// Gives an empty text where a value has no word or is to have no line, so callers need no null
// test.
std::string ValueWords(FieldKind kind, int16_t value) {
  switch (kind) {
    case FieldKind::Number:
    case FieldKind::PositiveNumber: return std::to_string(value);
    case FieldKind::Switch:
    case FieldKind::Armour:
    case FieldKind::Owner: {
      const char* word = KindWord(kind, value);
      return word != nullptr ? word : "";
    }
    case FieldKind::Weapon: return NoLineFor(kind, value) ? "" : WeaponKeys[WeaponIndex(value)];
    case FieldKind::Prerequisites: return NoLineFor(kind, value) ? "" : BuildingCodes[BuildingIndex(value)];
  }
  return "";
}

// True means that text reads back as exactly this value. On false, text may already have been
// overwritten and is not to be used.
bool ExactValueText(const RecordField& field, Category category, const uint8_t* record, std::string& text) {
  const FieldRef ref = RefOf(field, category);
  const int16_t value = ReadField(record, ref);
  switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::PositiveNumber: text = std::to_string(value); return true;
    case FieldKind::Switch:
      text = KindWord(field.kind, value);
      return value == 0 || value == 1;
    case FieldKind::Armour:
    case FieldKind::Owner: {
      const char* word = KindWord(field.kind, value);
      if (word == nullptr) return false;
      text = word;
      return true;
    }
    case FieldKind::Weapon:
      // Index 0 and 36 share the name "none", which reads as 36.
      if (WeaponIndex(value) != value) return false;
      // Index 0 is written as "0", which ParseWeapon takes before it looks at names.
      text = value == 0 ? "0" : WeaponKeys[value];
      return true;
    case FieldKind::Prerequisites: {
      const int16_t second = ReadField(record, SecondRef(ref));
      std::string b;
      if (!ExactBuildingText(value, text) || !ExactBuildingText(second, b)) return false;
      // A second of 0 is left out, since ParsePrerequisites fills it in. A first of 0 must stay to
      // keep the place: 0 and 5 give "0," and the code of building 5.
      if (second != 0) text += "," + b;
      return true;
    }
  }
  return false;
}

bool ExactBuildingText(int16_t value, std::string& text) {
  // A number that BuildingIndex would turn into another has no code of its own to write.
  if (BuildingIndex(value) != value) return false;
  // "0" and not an empty text, which ParseCode refuses.
  text = value == 0 ? "0" : BuildingCodes[value];
  return true;
}
