#include "rule_files/rules_changes.h"

#include <array>
#include <algorithm>
#include <cstring>

#include "rule_files/import_values.h"
#include "rule_files/ini_lines.h"
#include "rule_files/ini_reader.h"

namespace {

struct TextLine {
  std::string_view content;  // without its line end
  std::string_view end;      // "\r\n", "\n", "\r" or nothing (the last line)
  bool reads = false;        // the importer reads something in it
  std::string_view value;    // a key line's value as the importer reads it
};

// Where an object's section and its keys lie in the text; -1: not there.
struct SectionLines {
  int header = -1;
  int lastKey = -1;  // the last line with something to read; the header when none
  std::array<int, MaxRecordFields> keyLine;
  SectionLines() { keyLine.fill(-1); }
};

constexpr int ObjectCount = InfantryCount + VehicleCount + BuildingCount;

// The lines of body, and the first section of each object and the first line of each of
// its keys, found as the importer finds them.
std::vector<TextLine> ScanLines(std::string_view body, std::vector<SectionLines>& at) {
  std::vector<TextLine> lines;
  at.assign(ObjectCount, SectionLines());
  SectionLines* current = nullptr;
  ObjectRef object{};
  IniScanner scanner(body);
  IniLine line;
  while (NextIniLine(scanner, line)) {
    const int n = static_cast<int>(lines.size());
    const LineReading& r = line.importer;
    lines.push_back({line.content, line.end, r.kind != LineKind::Blank && r.kind != LineKind::Comment, r.value});
    if (!lines.back().reads) continue;
    if (r.kind == LineKind::Header || (r.kind == LineKind::Other && r.name.empty())) {
      current = nullptr;
      if (r.kind == LineKind::Header && FindObject(r.name, object)) {
        SectionLines& s = at[static_cast<size_t>(ObjectNumber(object))];
        if (s.header < 0) {
          s.header = s.lastKey = n;
          current = &s;
        }
      }
      continue;
    }
    if (!current) continue;
    current->lastKey = n;
    if (r.kind != LineKind::Key) continue;
    const RecordField* field = FindField(r.name, object.category);
    if (field && current->keyLine[FieldIndex(*field)] < 0) current->keyLine[FieldIndex(*field)] = n;
  }
  return lines;
}

size_t ValueBytes(const RecordField& field) { return field.kind == FieldKind::Prerequisites ? 4 : WidthOf(field.kind); }

bool IsZero(const TablesImage& tables, const RecordField& field, Category category, int i) {
  const uint8_t* value = RecordIn(tables, category, i) + RefOf(field, category).offset;
  for (size_t b = 0; b < ValueBytes(field); ++b)
    if (value[b] != 0) return false;
  return true;
}

enum class Step : uint8_t { Keep, Rewrite, Add };

// What each field's key must do so that the section reads back as tables: given are the
// keys the section has, whose values read into read; an absent key keeps what kept holds.
std::array<Step, MaxRecordFields> PlanSection(const FieldSet& given, const TablesImage& read,
                                              const TablesImage& kept, const TablesImage& tables, Category category,
                                              int i) {
  std::array<Step, MaxRecordFields> steps{};
  FieldSet after = given;
  for (const RecordField& field : RecordFields) {
    if (!HasField(field, category) || OmittedWhenZero(field.kind)) continue;
    const size_t f = FieldIndex(field);
    if (given[f]) {
      if (!SameValue(read, tables, field, category, i)) steps[f] = Step::Rewrite;
    } else if (!SameValue(kept, tables, field, category, i)) {
      steps[f] = Step::Add;
      after.set(f);
    }
  }
  // Only the keys the writer always writes decide whether the section is complete.
  const bool complete = IsCompleteSection(category, after);
  for (const RecordField& field : RecordFields) {
    if (!HasField(field, category) || !OmittedWhenZero(field.kind)) continue;
    const size_t f = FieldIndex(field);
    const bool zero = IsZero(tables, field, category, i);
    if (given[f]) {
      // A line of the user's is never taken out: a 0 is written as 0 in it.
      if (!SameValue(read, tables, field, category, i)) steps[f] = Step::Rewrite;
    } else if (complete ? !zero : !SameValue(kept, tables, field, category, i)) {
      steps[f] = Step::Add;
    }
  }
  return steps;
}

// The line with the value the importer reads in it replaced; an empty value's place is
// right after the '='.
std::string ReplaceValue(const TextLine& line, const std::string& value) {
  const std::string_view content = line.content;
  size_t from = static_cast<size_t>(line.value.data() - content.data());
  size_t to = from + line.value.size();
  if (line.value.empty()) from = to = content.find('=') + 1;
  return std::string(content.substr(0, from)) + value + std::string(content.substr(to));
}

std::string KeyLine(const RecordField& field, const std::string& value) { return std::string(field.key) + "=" + value; }

// A value that only a damaged settings block holds (an armour 0, a switch 7).
void Problem(MergedRules& result, Category category, int i, const RecordField& field) {
  result.problems.push_back(Bracketed({category, i}) + " " + field.key +
                            ": the tables hold a value that no RULES.INI text gives back");
}

MergedRules Merge(std::string_view base, const std::string& name, const TablesImage& read,
                  const TablesImage& tables) {
  MergedRules result;
  const TablesImage defaults = DefaultTables();
  const std::string_view body = TextBody(base);
  const size_t headBytes = static_cast<size_t>(body.data() - base.data());
  std::vector<SectionLines> sections;
  const std::vector<TextLine> lines = ScanLines(body, sections);
  std::string_view end = "\r\n";  // new lines end as the text's first line does
  for (const TextLine& line : lines)
    if (!line.end.empty()) {
      end = line.end;
      break;
    }

  std::vector<std::string> replaced(lines.size());
  std::vector<bool> rewritten(lines.size(), false);
  std::vector<std::vector<std::string>> inserted(lines.size());
  std::vector<std::vector<std::string>> newSections;
  std::vector<FieldSet> written(ObjectCount);  // the keys rewritten or added
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      const SectionLines& at = sections[static_cast<size_t>(ObjectNumber({category, i}))];
      FieldSet given;
      for (const RecordField& field : RecordFields)
        if (HasField(field, category)) given[FieldIndex(field)] = at.keyLine[FieldIndex(field)] >= 0;
      const auto steps = PlanSection(given, read, defaults, tables, category, i);
      std::vector<std::string> section;
      for (const RecordField& field : RecordFields) {
        if (!HasField(field, category)) continue;
        const Step step = steps[FieldIndex(field)];
        if (step == Step::Keep) continue;
        const int line = at.keyLine[FieldIndex(field)];
        written[static_cast<size_t>(ObjectNumber({category, i}))].set(FieldIndex(field));
        std::string value;
        if (!ExactValueText(field, category, RecordIn(tables, category, i), value)) {
          Problem(result, category, i, field);
          continue;
        }
        switch (step) {
          case Step::Keep: break;
          case Step::Rewrite:
            replaced[static_cast<size_t>(line)] = ReplaceValue(lines[static_cast<size_t>(line)], value);
            rewritten[static_cast<size_t>(line)] = true;
            ++result.rewritten;
            break;
          case Step::Add:
            if (at.header >= 0) {
              inserted[static_cast<size_t>(at.lastKey)].push_back(KeyLine(field, value));
              ++result.added;
            } else {
              section.push_back(KeyLine(field, value));
              ++result.keysInNewSections;
            }
            break;
        }
      }
      if (!section.empty()) {
        std::string header(1, '[');
        header += SectionName(category, i);
        header += ']';
        section.insert(section.begin(), std::move(header));
        newSections.push_back(std::move(section));
        ++result.sectionsAdded;
      }
    }
  if (!result.Accepted()) return result;

  std::string& out = result.text;
  out.reserve(base.size() + 64 * (result.added + 40 * result.sectionsAdded));
  out.append(base.substr(0, headBytes));
  bool lastBlank = true;  // nothing yet, or a blank last line: no blank line before a new section
  bool ended = true;      // the text so far ends with a line end
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view lineEnd = lines[n].end;
    if (lineEnd.empty() && !inserted[n].empty()) lineEnd = end;
    out += rewritten[n] ? std::string_view(replaced[n]) : lines[n].content;
    out += lineEnd;
    ended = !lineEnd.empty();
    lastBlank = TrimBlanks(lines[n].content).empty();
    for (const std::string& key : inserted[n]) {
      out += key;
      out += lineEnd;
      ended = true;
      lastBlank = false;
    }
  }
  for (const std::vector<std::string>& section : newSections) {
    if (!ended) out += end;
    if (!lastBlank) out += end;
    for (const std::string& line : section) {
      out += line;
      out += end;
    }
    ended = true;
    lastBlank = false;
  }
  out.append(base.substr(headBytes + body.size()));

  // The reader has the last word: what it reads back is what the tables hold.
  if (!out.empty()) {
    TablesImage check = defaults;
    std::vector<OtherwiseLine> otherwise;
    if (!ReadRulesIni(out, name, check, &otherwise).Accepted() || check != tables) {
      result.problems.push_back(name + ": the text written into it would not read back as the tables");
      return result;
    }
    // Nor may the game read a key written here otherwise than the importer.
    bool differs = false;
    for (const OtherwiseLine& line : otherwise) {
      if (line.object < 0) continue;
      const FieldSet& keys = written[static_cast<size_t>(line.object)];
      if (line.field < 0 ? keys.none() : !keys[static_cast<size_t>(line.field)]) continue;
      if (result.problems.size() < ListedProblems) result.problems.push_back(OtherwiseNote(name, line));
      differs = true;
    }
    if (differs)
      result.problems.push_back(name + ": the game would read a key written into it otherwise than the import "
                                       "(line numbers of the text it would write)");
  }
  return result;
}

}  // namespace

bool SameValue(const TablesImage& a, const TablesImage& b, const RecordField& field, Category category, int i) {
  const size_t offset = RefOf(field, category).offset;
  return std::memcmp(RecordIn(a, category, i) + offset, RecordIn(b, category, i) + offset, ValueBytes(field)) == 0;
}

FieldSet FieldsToGive(const TablesImage& tables, Category category, int i) {
  const TablesImage defaults = DefaultTables();
  const auto steps = PlanSection({}, defaults, defaults, tables, category, i);
  FieldSet give;
  for (const RecordField& field : RecordFields)
    if (HasField(field, category)) give[FieldIndex(field)] = steps[FieldIndex(field)] == Step::Add;
  return give;
}

MergedRules WriteTablesInto(std::string_view base, const std::string& name, const TablesImage& tables) {
  TablesImage read = DefaultTables();
  const ImportReport report = ReadRulesIni(base, name, read);
  if (!report.Accepted()) {
    MergedRules refused;
    refused.problems = report.problems;
    return refused;
  }
  return Merge(base, name, read, tables);
}

MergedRules ChangesText(const TablesImage& tables) { return Merge({}, "the changes", DefaultTables(), tables); }
