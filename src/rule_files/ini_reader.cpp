// A RULES.INI read into the tables: only the 72 object sections count; every key is read
// as the writer writes it, and a hand-edited file's ways (any case, blanks, comments, any
// line end) are taken as they come.
#include "rule_files/ini_reader.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "rule_files/import_values.h"
#include "rule_files/template.h"

namespace {

constexpr int NamedIgnored = static_cast<int>(ListedProblems);  // ignored keys and sections named; more are counted

struct SectionSeen {
  int line = 0;                         // 0: not in the file
  std::array<int, MaxRecordFields> keyLine{};  // per RecordFields entry; 0: not given
};

size_t FieldNumber(const RecordField* field) { return FieldIndex(*field); }

// The next line of text: CR LF, LF or a lone CR ends it; the last needs no end.
bool NextLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  const size_t end = rest.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    line = rest;
    rest = {};
    return true;
  }
  line = rest.substr(0, end);
  const size_t skip = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
  rest.remove_prefix(end + skip);
  return true;
}

// Whether section is one of the game's own sections the template writes ([General] and the rest).
bool TemplateSection(std::string_view section) {
  auto in = [section](const char* const* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const std::string_view line = lines[i];
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
          SameWord(line.substr(1, line.size() - 2), section))
        return true;
    }
    return false;
  };
  return in(TemplateHead, TemplateHeadLines) || in(TemplateTail, TemplateTailLines);
}

// The note for a key no object of the category has: the kind whose key it is, or else the
// nearest key of the object's own kind it may mean.
std::string UnknownKeyNote(const std::string& name, int line, const ObjectRef& object, std::string_view key) {
  std::string note = LinePrefix(name, line) + Bracketed(object) + " " + Shown(key) + "= is not " +
                     ArticleWord(object.category) + " key";
  std::string kinds;
  const RecordField* elsewhere = nullptr;
  for (Category other : AllCategories)
    if (const RecordField* field = FindField(key, other)) {
      kinds += (elsewhere ? " and " : "") + ArticleWord(other);
      elsewhere = field;
    }
  if (elsewhere) return note + " (" + elsewhere->key + " is " + kinds + " key)";
  const RecordField* nearest = nullptr;
  for (const RecordField& field : RecordFields)
    if (HasField(field, object.category) && NearEnough(key, field.key) &&
        (!nearest || WordDistance(key, field.key) < WordDistance(key, nearest->key)))
      nearest = &field;
  return nearest ? note + "; did you mean " + nearest->key + "?" : note;
}

// What the file leaves out: in a complete section a key the writer omits for 0 means 0;
// anything else keeps its value. Returns how many objects have no section.
int ApplyLeftOut(const std::vector<SectionSeen>& seen, const std::string& name, TablesImage& read,
                 ValueLines& lines, ImportReport& report) {
  int absent = 0;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      const ObjectRef at{category, i};
      const SectionSeen& s = seen[ObjectNumber(at)];
      if (s.line == 0) {
        ++absent;
        continue;
      }
      FieldSet given;
      int keys = 0;
      for (const RecordField& field : RecordFields)
        if (HasField(field, category)) {
          ++keys;
          given[FieldIndex(field)] = s.keyLine[FieldNumber(&field)] != 0;
        }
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
          const int16_t zero[2] = {0, 0};
          StoreValue(RecordIn(read, category, i), field, category, zero);
          lines.Of(at, field) = s.line;
        } else {
          report.notes.push_back(LinePrefix(name, s.line) + Bracketed(at) + " has no " + field.key +
                                 "=; its value was kept");
        }
      }
    }
  return absent;
}

}  // namespace

ImportReport ReadRulesIni(std::string_view text, const std::string& name, TablesImage& tables) {
  ImportReport report;
  if (std::string problem = TextProblem(text, name); !problem.empty()) {
    report.Refuse(problem);
    return report;
  }
  TablesImage read = tables;
  std::vector<SectionSeen> seen(ObjectCount);
  ValueLines lines;
  bool inObject = false;
  ObjectRef object{};
  std::string_view rest = TextBody(text);
  std::string_view raw;
  // The first ignored keys and near-miss sections are named; a file full of them is counted.
  int named = 0;
  bool moreIgnored = false;
  auto naming = [&] { return named < NamedIgnored || (moreIgnored = true, false); };
  auto nameIgnored = [&](std::string note) {
    report.notes.push_back(std::move(note));
    ++named;
  };
  for (int number = 1; NextLine(rest, raw); ++number) {
    std::string_view line = raw.substr(0, raw.find(';'));
    line = TrimBlanks(line);
    if (line.empty()) continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos) {
        report.Refuse(LinePrefix(name, number) + Shown(line) + ": no closing ]");
        inObject = false;
        continue;
      }
      std::string_view section = TrimBlanks(line.substr(1, close - 1));
      inObject = FindObject(section, object);
      if (!inObject) {
        ++report.ignoredSections;
        ObjectRef near{};
        if (naming() && !TemplateSection(section) && NearestObject(section, near))
          nameIgnored(LinePrefix(name, number) + "[" + Shown(section) + "] is no object's section; did you mean " +
                      Bracketed(near) + "?");
        continue;
      }
      SectionSeen& s = seen[ObjectNumber(object)];
      if (s.line != 0) {
        report.Refuse(LinePrefix(name, number) + Bracketed(object) + ": section repeated (first at line " +
                                  std::to_string(s.line) + ")");
        inObject = false;  // its keys would only repeat the problem
        continue;
      }
      s.line = number;
      continue;
    }
    if (!inObject) continue;
    const size_t equals = line.find('=');
    std::string_view key = TrimBlanks(line.substr(0, equals));
    std::string_view value = equals == std::string_view::npos ? std::string_view{} : line.substr(equals + 1);
    const RecordField* field = equals == std::string_view::npos ? nullptr : FindField(key, object.category);
    if (!field) {
      ++report.ignoredKeys;
      if (naming())
        nameIgnored(equals == std::string_view::npos
                        ? LinePrefix(name, number) + Bracketed(object) + " " + Shown(line) + ": not a key=value line"
                        : UnknownKeyNote(name, number, object, key));
      continue;
    }
    int& first = seen[ObjectNumber(object)].keyLine[FieldNumber(field)];
    if (first != 0) {
      report.Refuse(ValueProblem(name, number, object, field->key, value,
                                             "key repeated (first at line " + std::to_string(first) + ")"));
      continue;
    }
    first = number;
    int16_t parsed[2];
    std::string why;
    if (!ParseValue(field->kind, value, parsed, why)) {
      report.Refuse(ValueProblem(name, number, object, field->key, value, why));
      continue;
    }
    StoreValue(RecordIn(read, object.category, object.index), *field, object.category, parsed);
    lines.Of(object, *field) = number;
  }

  const int absent = ApplyLeftOut(seen, name, read, lines, report);
  if (moreIgnored) report.notes.push_back(name + ": further ignored keys and sections are only counted");
  if (absent == ObjectCount)
    report.Refuse(name + ": no object sections: is this a RULES.INI?");
  else if (absent > 0)
    report.notes.push_back(AbsentObjectsNote(name, absent));
  return FinishImport(std::move(report), read, tables, lines);
}
