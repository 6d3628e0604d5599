// A RULES.INI read into the tables: only the 72 object sections count; every key is read
// as the writer writes it, and a hand-edited file's ways (any case, blanks, comments, any
// line end) are taken as they come.
#include "rule_files/ini_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "rule_files/import_changes.h"
#include "rule_files/import_text.h"
#include "rule_files/ini_lines.h"
#include "rule_files/object_lookup.h"
#include "rule_files/template.h"
#include "rules/words.h"

namespace {

constexpr int NamedIgnored = static_cast<int>(ListedProblems);  // ignored keys and sections named; more are counted

size_t FieldNumber(const RecordField* field) { return FieldIndex(*field); }

// Orders words without regard to ASCII case; other bytes compare as unsigned, so the order doesn't
// depend on the sign of char. When one word begins the other, the shorter comes first. The sort in
// TemplateSections and the search in TemplateSection must share this order.
bool LessWord(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : static_cast<int>(static_cast<unsigned char>(c)); };
    const int x = lower(a[i]), y = lower(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The names of the game's own sections that the template writes ([General] and the rest),
// in order for a search in any case.
const std::vector<std::string_view>& TemplateSections() {
  // Built on the first call and then reused. The entries are views of the template's own strings,
  // not copies.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    auto take = [&all](const char* const* lines, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        const std::string_view line = lines[i];
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') all.push_back(line.substr(1, line.size() - 2));
      }
    };
    take(TemplateHead, TemplateHeadLines);
    take(TemplateTail, TemplateTailLines);
    std::sort(all.begin(), all.end(), LessWord);
    return all;
  }();
  return names;
}

bool TemplateSection(std::string_view section) {
  const auto& names = TemplateSections();
  const auto at = std::lower_bound(names.begin(), names.end(), section, LessWord);
  // lower_bound gives the first name not below section, which may be a different word, so equality
  // is checked too.
  return at != names.end() && SameWord(*at, section);
}

// The note for a key no object of the category has: the kind whose key it is, or else the
// nearest key of the object's own kind it may mean.
std::string UnknownKeyNote(const std::string& name, int line, const ObjectRef& object, std::string_view key) {
  std::string note = LinePrefix(name, line) + Bracketed(object) + " " + Excerpt(Visible(key)) + "= is not " +
                     ArticleWord(object.category) + " key";
  std::string kinds;
  const RecordField* elsewhere = nullptr;
  for (Category other : AllCategories)
    if (const RecordField* field = FindField(key, other)) {
      // elsewhere is still null at the first match, so " and " goes in only from the second on, as
      // in "a vehicle and a building".
      kinds += (elsewhere ? " and " : "") + ArticleWord(other);
      elsewhere = field;
    }
  if (elsewhere) return note + " (" + elsewhere->key + " is " + kinds + " key)";
  const RecordField* nearest = nullptr;
  int best = 0;
  for (const RecordField& field : RecordFields) {
    // -1 stands for a key the object's category lacks, and a negative distance is passed over.
    // With the strict comparison below, the earlier field in the table wins a tie.
    const int distance = HasField(field, object.category) ? NearDistance(key, field.key) : -1;
    if (distance >= 0 && (!nearest || distance < best)) {
      nearest = &field;
      best = distance;
    }
  }
  return nearest ? note + "; did you mean " + nearest->key + "?" : note;
}

// What the file leaves out: in a complete section a key the writer omits for 0 means 0;
// anything else keeps its value. Returns how many objects have no section.
int ApplyLeftOut(const std::vector<SectionRead>& seen, const std::string& name, TablesImage& read,
                 ValueLines& lines, ImportReport& report) {
  int absent = 0;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      const ObjectRef at{category, i};
      const SectionRead& s = seen[static_cast<size_t>(ObjectNumber(at))];
      // A line of 0 means ReadHeader accepted no header for this object, so it keeps its values.
      if (s.line == 0) {
        ++absent;
        continue;
      }
      FieldSet given;
      int keys = 0;
      for (const RecordField& field : RecordFields)
        if (HasField(field, category)) {
          ++keys;
          // ReadKey records a key's line before parsing its value, so a key with a refused value
          // still counts as given.
          given[FieldIndex(field)] = s.keys[FieldNumber(&field)].line != 0;
        }
      // Missing keys are read as 0 only in a complete section. If an incomplete one gives 12 of 20
      // keys, say, nothing is set to 0 and the note reports the other 8 as kept.
      if (!IsCompleteSection(category, given)) {
        const int count = static_cast<int>(given.count());
        report.notes.push_back(LinePrefix(name, s.line) + Bracketed(at) + " gives " + std::to_string(count) +
                               " of its " + std::to_string(keys) + " keys; the other " +
                               std::to_string(keys - count) + " kept their values");
        continue;
      }
      for (const RecordField& field : RecordFields) {
        if (!HasField(field, category) || given[FieldIndex(field)]) continue;
        if (ZeroByAbsence(field, category, given)) {
          StoreValue(RecordIn(read, category, i), field, category, {0, 0});
          // No line of the file gives this zero, so the change is reported at the section's
          // header.
          lines.Of(at, field) = s.line;
        } else {
          report.notes.push_back(LinePrefix(name, s.line) + Bracketed(at) + " has no " + field.key +
                                 "=; its value was kept");
        }
      }
    }
  return absent;
}

// One RULES.INI being read: the copy of the tables it reads into and what it has found.
struct IniReading {
  // Copies the tables, so that values can be stored while reading and dropped if something is
  // refused later. name is held by reference and must outlive the reading.
  IniReading(const std::string& name, const TablesImage& tables) : name(name), read(tables) {}
  const std::string& name;
  ImportReport report;
  TablesImage read;
  std::vector<SectionRead> seen = std::vector<SectionRead>(ObjectCount);
  ValueLines lines;
  GameView game;
  bool inObject = false;  // the keys that follow are an object's
  ObjectRef object{};
  // The first ignored keys and near-miss sections are named; a file full of them is counted.
  int named = 0;
  bool moreIgnored = false;

  // Past the limit the comma expression sets moreIgnored and yields false. Asking thus has an
  // effect: FinishNotes then adds the note that the rest is only counted.
  bool NamesIgnored() { return named < NamedIgnored || (moreIgnored = true, false); }
  void NameIgnored(std::string note) {
    report.notes.push_back(std::move(note));
    ++named;
  }
};

void ReadHeader(IniReading& in, const IniLine& line) {
  const std::string& name = in.name;
  const int number = line.number;
  const LineReading& r = line.importer;
  // Cleared first, so that after an unclosed, unknown or repeated header the keys that follow are
  // passed over until a header is accepted.
  in.inObject = false;
  if (r.kind == LineKind::Other) {
    in.report.Refuse(LinePrefix(name, number) +
                     Excerpt(TrimBlanks(line.content.substr(0, line.content.find(';')))) + ": no closing ]");
    return;
  }
  const std::string_view section = r.name;
  if (!FindObject(section, in.object)) {
    ++in.report.ignoredSections;
    ObjectRef near{};
    // A template section such as [General] is counted as ignored but gets no suggestion, as it
    // belongs in the file.
    if (in.NamesIgnored() && !TemplateSection(section) && NearestObject(section, near))
      in.NameIgnored(LinePrefix(name, number) + "[" + Excerpt(section) + "] is no object's section; did you mean " +
                     Bracketed(near) + "?");
    return;
  }
  SectionRead& s = in.seen[static_cast<size_t>(ObjectNumber(in.object))];
  if (s.line != 0) {
    // Its keys would only repeat the problem.
    in.report.Refuse(LinePrefix(name, number) + Bracketed(in.object) + ": section repeated (first at line " +
                     std::to_string(s.line) + ")");
    return;
  }
  s.line = number;
  in.inObject = true;
}

void ReadKey(IniReading& in, const IniLine& line) {
  const std::string& name = in.name;
  const int number = line.number;
  const LineReading& r = line.importer;
  const ObjectRef& object = in.object;
  const std::string_view key = r.name, value = r.value;
  // A line without '=' leaves field null and is counted among the ignored keys, like a key the
  // category doesn't have.
  const RecordField* field = r.kind == LineKind::Key ? FindField(key, object.category) : nullptr;
  if (!field) {
    ++in.report.ignoredKeys;
    if (in.NamesIgnored())
      in.NameIgnored(r.kind != LineKind::Key ? LinePrefix(name, number) + Bracketed(object) + " " +
                                                   Excerpt(Visible(key)) + ": not a key=value line"
                                             : UnknownKeyNote(name, number, object, key));
    return;
  }
  KeyAt& first = in.seen[static_cast<size_t>(ObjectNumber(object))].keys[FieldNumber(field)];
  if (first.line != 0) {
    in.report.Refuse(ValueRefusal(name, number, object, field->key, value,
                                  "key repeated (first at line " + std::to_string(first.line) + ")"));
    return;
  }
  // Recorded before parsing, so that a second line with this key is refused as repeated even when
  // the first value was bad.
  first = {number, value, line.content, true};
  FieldValue parsed;
  std::string why;
  if (!ParseValue(field->kind, value, parsed, why)) {
    in.report.Refuse(ValueRefusal(name, number, object, field->key, value, why));
    return;
  }
  StoreValue(RecordIn(in.read, object.category, object.index), *field, object.category, parsed);
  in.lines.Of(object, *field) = number;
}

// The notes after the last line: what the file leaves out, and what the game reads otherwise.
void FinishNotes(IniReading& in, std::vector<OtherwiseLine>* otherwise) {
  const std::string& name = in.name;
  ImportReport& report = in.report;
  // Must come before FinishImport compares the tables, so that the zeros it stores count as
  // changes.
  const int absent = ApplyLeftOut(in.seen, name, in.read, in.lines, report);
  if (in.moreIgnored) report.notes.push_back(name + ": further ignored keys and sections are only counted");
  // Missing objects are otherwise just noted; a file with none of them is refused, as it is
  // probably another kind of file.
  if (absent == ObjectCount)
    report.Refuse(name + ": no object sections: is this a RULES.INI?");
  else if (absent > 0)
    report.notes.push_back(AbsentObjectsNote(name, absent));
  std::vector<OtherwiseLine> differences = GameDifferences(in.game, in.seen);
  // The full count goes in the report, while notes are written for the first ListedProblems lines
  // only.
  report.readOtherwise = static_cast<int>(differences.size());
  for (size_t i = 0; i < differences.size() && i < ListedProblems; ++i)
    report.notes.push_back(OtherwiseNote(name, differences[i]));
  if (differences.size() > ListedProblems)
    report.notes.push_back(name + ": " + std::to_string(differences.size() - ListedProblems) +
                           " more lines the game may read differently");
  // Moved last, since the count and the notes above still need the list. A null otherwise means
  // the caller doesn't want it.
  if (otherwise) *otherwise = std::move(differences);
}

}  // namespace

std::string OtherwiseNote(const std::string& name, const OtherwiseLine& line) {
  return LinePrefix(name, line.line) + "the game may read this differently: " + line.note;
}

ImportReport ReadRulesIni(std::string_view text, const std::string& name, TablesImage& tables) {
  return ReadRulesIni(text, name, tables, nullptr);
}

// Feeds each line to both views, then settles what was left out and hands the copy to
// FinishImport. Unreadable text returns early, leaving tables and otherwise untouched.
ImportReport ReadRulesIni(std::string_view text, const std::string& name, TablesImage& tables,
                          std::vector<OtherwiseLine>* otherwise) {
  IniReading reading(name, tables);
  if (std::string why = UnreadableText(text, name); !why.empty()) {
    reading.report.Refuse(why);
    return reading.report;
  }
  IniScanner scanner(TextBody(text));
  IniLine line;
  while (NextIniLine(scanner, line)) {
    // Done before the importer's own skipping, so that the game's view also gets the lines outside
    // object sections.
    TakeGameLine(reading.game, line);
    const LineKind kind = line.importer.kind;
    if (kind == LineKind::Blank || kind == LineKind::Comment) continue;
    // An Other line with no name is an unclosed '['. It goes to ReadHeader to be refused there and
    // to end the current section, while an Other line with a name goes to ReadKey.
    if (kind == LineKind::Header || (kind == LineKind::Other && line.importer.name.empty()))
      ReadHeader(reading, line);
    else if (reading.inObject)
      ReadKey(reading, line);
  }
  FinishNotes(reading, otherwise);
  return FinishImport(std::move(reading.report), reading.read, tables, reading.lines);
}
