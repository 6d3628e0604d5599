#include "rule_files/rules_changes.h"

#include <array>
#include <algorithm>
#include <cstring>

#include "rule_files/import_values.h"
#include "rule_files/ini_reader.h"

namespace {

struct TextLine {
  std::string_view content;  // without its line end
  std::string_view end;      // "\r\n", "\n", "\r" or nothing (the last line)
};

std::vector<TextLine> SplitLines(std::string_view body) {
  std::vector<TextLine> lines;
  while (!body.empty()) {
    const size_t stop = body.find_first_of("\r\n");
    if (stop == std::string_view::npos) {
      lines.push_back({body, {}});
      break;
    }
    const size_t width = body[stop] == '\r' && stop + 1 < body.size() && body[stop + 1] == '\n' ? 2 : 1;
    lines.push_back({body.substr(0, stop), body.substr(stop, width)});
    body.remove_prefix(stop + width);
  }
  return lines;
}

// What the reader sees of a line: the text before any ';', without blanks.
std::string_view Meaning(std::string_view content) { return TrimBlanks(content.substr(0, content.find(';'))); }

// Where an object's section and its keys lie in the text; -1: not there.
struct SectionAt {
  int header = -1;
  int lastKey = -1;  // the last line with something to read; the header when none
  std::array<int, MaxRecordFields> keyLine;
  SectionAt() { keyLine.fill(-1); }
};

int FlatIndex(Category category, int i) {
  int base = 0;
  for (Category c : AllCategories) {
    if (c == category) return base + i - 1;
    base += InfoOf(c).count;
  }
  return 0;
}

constexpr int ObjectCount = InfantryCount + VehicleCount + BuildingCount;

// The first section of each object and the first line of each of its keys, found as the
// reader finds them.
std::vector<SectionAt> FindSections(const std::vector<TextLine>& lines) {
  std::vector<SectionAt> at(ObjectCount);
  SectionAt* current = nullptr;
  ObjectRef object{};
  for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
    const std::string_view line = Meaning(lines[static_cast<size_t>(n)].content);
    if (line.empty()) continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      current = nullptr;
      if (close != std::string_view::npos && FindObject(TrimBlanks(line.substr(1, close - 1)), object)) {
        SectionAt& s = at[static_cast<size_t>(FlatIndex(object.category, object.index))];
        if (s.header < 0) {
          s.header = s.lastKey = n;
          current = &s;
        }
      }
      continue;
    }
    if (!current) continue;
    current->lastKey = n;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const RecordField* field = FindField(TrimBlanks(line.substr(0, equals)), object.category);
    if (field && current->keyLine[FieldIndex(*field)] < 0) current->keyLine[FieldIndex(*field)] = n;
  }
  return at;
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

// content with the value after its "=" (up to a comment, without blanks) replaced.
std::string ReplaceValue(std::string_view content, const std::string& value) {
  const size_t comment = std::min(content.find(';'), content.size());
  const size_t equals = content.find('=');
  size_t from = equals + 1;
  size_t to = comment;
  while (from < to && (content[from] == ' ' || content[from] == '\t')) ++from;
  while (to > from && (content[to - 1] == ' ' || content[to - 1] == '\t')) --to;
  if (from == to) from = to = equals + 1;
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
  const std::vector<TextLine> lines = SplitLines(body);
  const std::vector<SectionAt> sections = FindSections(lines);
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
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      const SectionAt& at = sections[static_cast<size_t>(FlatIndex(category, i))];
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
        std::string value;
        if (!ExactValueText(field, category, RecordIn(tables, category, i), value)) {
          Problem(result, category, i, field);
          continue;
        }
        switch (step) {
          case Step::Keep: break;
          case Step::Rewrite:
            replaced[static_cast<size_t>(line)] = ReplaceValue(lines[static_cast<size_t>(line)].content, value);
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
    if (!ReadRulesIni(out, name, check).Accepted() || check != tables)
      result.problems.push_back(name + ": the text written into it would not read back as the tables");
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
