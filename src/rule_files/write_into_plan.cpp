#include "rule_files/write_into_plan.h"

#include <array>
#include <algorithm>
#include <cstring>

#include "rule_files/import_text.h"
#include "rule_files/ini_lines.h"
#include "rule_files/ini_reader.h"
#include "rule_files/object_lookup.h"
#include "rules/words.h"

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

bool IsZero(const TablesImage& tables, const RecordField& field, Category category, int i) {
  const uint8_t* value = RecordIn(tables, category, i) + RefOf(field, category).offset;
  for (size_t b = 0; b < ValueBytes(field.kind); ++b)
    if (value[b] != 0) return false;
  return true;
}

enum class Step : uint8_t { Keep, Rewrite, Add };

const TablesImage& BuiltInTables() {
  static const TablesImage tables = DefaultTables();
  return tables;
}

// What each field's key must do so that the section reads back as tables: given are the
// keys the section has, whose values read into read; an absent key keeps what kept holds.
std::array<Step, MaxRecordFields> PlanSection(const FieldSet& given, const TablesImage& read,
                                              const TablesImage& kept, const TablesImage& tables, Category category,
                                              int i) {
  std::array<Step, MaxRecordFields> steps{};
  FieldSet after = given;
  for (const RecordField& field : RecordFields) {
    if (!HasField(field, category) || CodecOf(field.kind).zeroByAbsence) continue;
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
    if (!HasField(field, category) || !CodecOf(field.kind).zeroByAbsence) continue;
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

// The lines the plan changes in a text of lines, and the sections it adds.
struct LineEdits {
  explicit LineEdits(size_t lines)
      : replaced(lines), rewritten(lines, false), inserted(lines), written(static_cast<size_t>(ObjectCount)) {}
  std::vector<std::string> replaced;  // a rewritten line's new text
  std::vector<bool> rewritten;
  std::vector<std::vector<std::string>> inserted;  // key lines to go after a line
  std::vector<std::vector<std::string>> newSections;
  std::vector<FieldSet> written;  // by object: the keys rewritten or added
};

// One object's keys rewritten in place, added to its section, or gathered for a new section.
void PlanObject(const ObjectRef& object, const SectionLines& at, const std::vector<TextLine>& lines,
                const TablesImage& read, const TablesImage& tables, LineEdits& edits, MergedRules& result) {
  const Category category = object.category;
  const int i = object.index;
  FieldSet given;
  for (const RecordField& field : RecordFields)
    if (HasField(field, category)) given[FieldIndex(field)] = at.keyLine[FieldIndex(field)] >= 0;
  const auto steps = PlanSection(given, read, BuiltInTables(), tables, category, i);
  std::vector<std::string> section;
  for (const RecordField& field : RecordFields) {
    const Step step = HasField(field, category) ? steps[FieldIndex(field)] : Step::Keep;
    if (step == Step::Keep) continue;
    const size_t line = static_cast<size_t>(at.keyLine[FieldIndex(field)]);
    edits.written[static_cast<size_t>(ObjectNumber(object))].set(FieldIndex(field));
    std::string value;
    if (!CodecOf(field.kind).exactText(ReadValue(RecordIn(tables, category, i), field, category), value)) {
      // A value that only a damaged settings block holds (an armour 0, a switch 7).
      result.problems.push_back(Bracketed(object) + " " + field.key +
                                ": the tables hold a value that no RULES.INI text gives back");
      continue;
    }
    if (step == Step::Rewrite) {
      edits.replaced[line] = ReplaceValue(lines[line], value);
      edits.rewritten[line] = true;
      ++result.rewritten;
    } else if (at.header >= 0) {
      edits.inserted[static_cast<size_t>(at.lastKey)].push_back(KeyLine(field, value));
      ++result.added;
    } else {
      section.push_back(KeyLine(field, value));
      ++result.keysInNewSections;
    }
  }
  if (section.empty()) return;
  section.insert(section.begin(), Bracketed(object));
  edits.newSections.push_back(std::move(section));
  ++result.sectionsAdded;
}

// The text's lines with the edits made; new lines end with end.
void EditLines(std::string& out, const std::vector<TextLine>& lines, const LineEdits& edits, std::string_view end) {
  bool lastBlank = true;  // nothing yet, or a blank last line: no blank line before a new section
  bool ended = true;      // the text so far ends with a line end
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view lineEnd = lines[n].end;
    if (lineEnd.empty() && !edits.inserted[n].empty()) lineEnd = end;
    out += edits.rewritten[n] ? std::string_view(edits.replaced[n]) : lines[n].content;
    out += lineEnd;
    ended = !lineEnd.empty();
    lastBlank = TrimBlanks(lines[n].content).empty();
    for (const std::string& key : edits.inserted[n]) {
      out += key;
      out += lineEnd;
      ended = true;
      lastBlank = false;
    }
  }
  for (const std::vector<std::string>& section : edits.newSections) {
    if (!ended) out += end;
    if (!lastBlank) out += end;
    for (const std::string& line : section) {
      out += line;
      out += end;
    }
    ended = true;
    lastBlank = false;
  }
}

// The reader has the last word: what it reads back is what the tables hold, and the game
// may read no key written here otherwise than the importer.
void CheckReadsBack(MergedRules& result, const std::string& name, const TablesImage& tables,
                    const std::vector<FieldSet>& written) {
  TablesImage check = DefaultTables();
  std::vector<OtherwiseLine> otherwise;
  if (!ReadRulesIni(result.text, name, check, &otherwise).Accepted() || check != tables) {
    result.problems.push_back(name + ": the text written into it would not read back as the tables");
    return;
  }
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

// base with tables written into it, where base read onto the built-in values gives read.
MergedRules WriteInto(std::string_view base, const std::string& name, const TablesImage& read,
                      const TablesImage& tables) {
  MergedRules result;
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
  LineEdits edits(lines.size());
  for (int number = 0; number < ObjectCount; ++number)
    PlanObject(ObjectAt(number), sections[static_cast<size_t>(number)], lines, read, tables, edits, result);
  if (!result.Accepted()) return result;

  std::string& out = result.text;
  out.reserve(base.size() + 64 * (result.added + 40 * result.sectionsAdded));
  out.append(base.substr(0, headBytes));
  EditLines(out, lines, edits, end);
  out.append(base.substr(headBytes + body.size()));
  if (!out.empty()) CheckReadsBack(result, name, tables, edits.written);
  return result;
}

}  // namespace

bool SameValue(const TablesImage& a, const TablesImage& b, const RecordField& field, Category category, int i) {
  const size_t offset = RefOf(field, category).offset;
  return std::memcmp(RecordIn(a, category, i) + offset, RecordIn(b, category, i) + offset, ValueBytes(field.kind)) == 0;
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
  return WriteInto(base, name, read, tables);
}

MergedRules ChangesText(const TablesImage& tables) { return WriteInto({}, "the changes", DefaultTables(), tables); }
