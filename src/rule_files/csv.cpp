// The tables as a spreadsheet (RFC 4180) and back: a header row, then one row per object;
// columns by header name, separated by ",", ";" or tab.
#include <cctype>
#include <unordered_map>
#include <vector>

#include "rule_files/import_values.h"
#include "rule_files/rules_changes.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rule_files/text_file.h"

namespace {

constexpr const char* CsvPlace = "ExportCsv";

enum class Column : uint8_t { Unknown, Category, Section, Name, Field, First, Second, Pair };

struct ColumnRole {
  Column role = Column::Unknown;
  const RecordField* field = nullptr;
  std::string header;
};

struct CsvRecord {
  int line;
  std::vector<std::string> cells;
};

const RecordField& PrerequisiteField() {
  for (const RecordField& field : RecordFields)
    if (field.kind == FieldKind::Prerequisites) return field;
  return RecordFields[0];
}

// The separator the header row uses most outside quotes; a comma when it names one column.
char DetectSeparator(std::string_view text) {
  int counts[3] = {};
  const char seps[3] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    for (int i = 0; i < 3; ++i)
      if (c == seps[i]) ++counts[i];
  }
  int best = 0;
  for (int i = 1; i < 3; ++i)
    if (counts[i] > counts[best]) best = i;
  return seps[best];
}

// Splits text into records; a quoted cell may hold separators, quotes ("") and line ends.
// A quote left open, or text after a closing quote, is reported at the line of the opening
// quote: the cells after it would only be misread.
bool SplitRecords(std::string_view text, char sep, int firstLine, std::vector<CsvRecord>& records,
                  std::string& problem, const std::string& name) {
  size_t i = 0;
  int line = firstLine;
  while (i < text.size()) {
    CsvRecord record{line, {}};
    std::string cell;
    bool ended = false;
    while (!ended) {
      cell.clear();
      if (i < text.size() && text[i] == '"') {
        const int quoteLine = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            problem = LinePrefix(name, quoteLine) + "a quote that is not closed";
            return false;
          }
          char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              cell += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n' || (c == '\r' && !(i < text.size() && text[i] == '\n'))) ++line;
          cell += c;
        }
        if (i < text.size() && text[i] != sep && text[i] != '\r' && text[i] != '\n') {
          problem = LinePrefix(name, quoteLine) + "a quote that is not closed (text after the closing quote)";
          return false;
        }
      }
      while (i < text.size() && text[i] != sep && text[i] != '\r' && text[i] != '\n') cell += text[i++];
      record.cells.push_back(cell);
      if (i >= text.size()) {
        ended = true;
      } else if (text[i] == sep) {
        ++i;
      } else {
        i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        ++line;
        ended = true;
      }
    }
    records.push_back(std::move(record));
  }
  return true;
}

// A first line "sep=;" as spreadsheets write it: its separator, and the text after it.
bool SeparatorLine(std::string_view& text, char& sep, std::string& problem, const std::string& name) {
  const size_t end = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, end);
  if (line.size() < 4 || !SameWord(line.substr(0, 4), "sep=")) return false;
  const std::string_view rest = line.substr(4);
  const std::string_view given = rest.size() == 1 ? rest : TrimBlanks(rest);
  if (given.size() != 1 || std::string_view(",;\t").find(given[0]) == std::string_view::npos) {
    problem = LinePrefix(name, 1) + std::string(line) + ": the separator must be a comma, a semicolon or a tab";
    return true;
  }
  sep = given[0];
  text.remove_prefix(end == std::string_view::npos ? text.size()
                                                   : end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
  return true;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

void Cell(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string HeaderRow() {
  std::string out = "Category,Section,Name";
  for (const RecordField& field : RecordFields) {
    if (field.kind == FieldKind::Prerequisites)
      out += ",Prerequisite1,Prerequisite2";
    else
      out += std::string(",") + field.key;
  }
  return out + "\r\n";
}

void RowStart(std::string& out, Category category, int i) {
  out += InfoOf(category).word;
  out += ',';
  Cell(out, SectionName(category, i));
  out += ',';
  Cell(out, ObjectTitle(category, i));
}

bool CategoryMatches(std::string_view cell, Category category) {
  const std::string word = InfoOf(category).word;
  return SameWord(cell, word) || SameWord(cell, word + "s");
}

}  // namespace

std::string CsvText(const TablesImage& tables) {
  std::string out = HeaderRow();
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      const uint8_t* record = RecordIn(tables, category, i);
      RowStart(out, category, i);
      for (const RecordField& field : RecordFields) {
        const bool has = HasField(field, category);
        const FieldRef ref = has ? RefOf(field, category) : FieldRef{0, 0};
        out += ',';
        if (has) Cell(out, ValueWords(field.kind, ReadField(record, ref)));
        if (field.kind == FieldKind::Prerequisites) {
          out += ',';
          if (has) Cell(out, ValueWords(field.kind, ReadField(record, SecondRef(ref))));
        }
      }
      out += "\r\n";
    }
  return out;
}

MergedRules ChangesCsvText(const TablesImage& tables) {
  MergedRules result;
  const TablesImage defaults = DefaultTables();
  std::string& out = result.text;
  out = HeaderRow();
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      const FieldSet give = FieldsToGive(tables, category, i);
      if (give.none()) continue;
      const bool complete = IsCompleteSection(category, give);
      const uint8_t* record = RecordIn(tables, category, i);
      const uint8_t* builtIn = RecordIn(defaults, category, i);
      RowStart(out, category, i);
      ++result.sectionsAdded;
      for (const RecordField& field : RecordFields) {
        const bool has = HasField(field, category) && give[FieldIndex(field)];
        const FieldRef ref = HasField(field, category) ? RefOf(field, category) : FieldRef{0, 0};
        std::string text;
        if (field.kind != FieldKind::Prerequisites) {
          out += ',';
          if (!has) continue;
          if (!ExactValueText(field, category, record, text))
            result.problems.push_back(Bracketed({category, i}) + " " + field.key +
                                      ": the tables hold a value that no spreadsheet cell gives back");
          Cell(out, text);
          ++result.keysInNewSections;
          continue;
        }
        // Each half on its own: an empty cell keeps the built-in half, or is 0 in a complete row.
        for (const FieldRef half : {ref, SecondRef(ref)}) {
          out += ',';
          const int16_t value = ReadField(record, half);
          if (!has || value == (complete ? 0 : ReadField(builtIn, half))) continue;
          if (!ExactBuildingText(value, text))
            result.problems.push_back(Bracketed({category, i}) + " " + field.key +
                                      ": the tables hold a value that no spreadsheet cell gives back");
          Cell(out, text);
          ++result.keysInNewSections;
        }
      }
      out += "\r\n";
    }
  if (!result.Accepted() || result.sectionsAdded == 0) return result;
  TablesImage check = defaults;
  if (!ReadRulesCsv(out, "the changes", check).Accepted() || check != tables)
    result.problems.push_back("the spreadsheet of the changes would not read back as the tables");
  return result;
}

void ExportCsvFile(const char* name) {
  const std::string text = CsvText(WorkingTables());
  TextFile file;
  TextCreate(file, name, true, CsvPlace);
  TextWrite(file, text.c_str());
  TextClose(file);
  CommitReplacement(file.file);
}

ImportReport ReadRulesCsv(std::string_view text, const std::string& name, TablesImage& tables) {
  ImportReport report;
  report.spreadsheet = true;
  if (std::string problem = TextProblem(text, name); !problem.empty()) {
    report.Refuse(problem);
    return report;
  }
  text = TextBody(text);
  std::vector<CsvRecord> records;
  std::string problem;
  char sep = ',';
  const bool sepLine = SeparatorLine(text, sep, problem, name);
  if (!problem.empty()) {
    report.Refuse(problem);
    return report;
  }
  if (!sepLine) sep = DetectSeparator(text);
  if (!SplitRecords(text, sep, sepLine ? 2 : 1, records, problem, name)) {
    report.Refuse(problem);
    return report;
  }
  if (records.empty()) {
    report.Refuse(name + ": empty; no header row");
    return report;
  }

  // The header: which column is what; a repeated name is found in one pass.
  std::vector<ColumnRole> columns;
  std::unordered_map<std::string, size_t> firstColumn;
  int sectionColumn = -1, categoryColumn = -1;
  bool pairGiven = false, splitGiven = false;
  for (const std::string& cell : records[0].cells) {
    ColumnRole column;
    column.header = std::string(TrimBlanks(cell));
    const std::string_view h = column.header;
    const int at = static_cast<int>(columns.size());
    if (!h.empty()) {
      const auto [first, isNew] = firstColumn.emplace(Lower(h), columns.size());
      if (!isNew)
        report.Refuse(LinePrefix(name, records[0].line) + "column " + column.header + " appears twice (columns " +
                      std::to_string(first->second + 1) + " and " + std::to_string(at + 1) + ")");
    }
    if (SameWord(h, "Category")) {
      column.role = Column::Category;
      categoryColumn = at;
    } else if (SameWord(h, "Section")) {
      column.role = Column::Section;
      sectionColumn = at;
    } else if (SameWord(h, "Name")) {
      column.role = Column::Name;
    } else if (SameWord(h, "Prerequisite1") || SameWord(h, "Prerequisite2")) {
      column.role = SameWord(h, "Prerequisite1") ? Column::First : Column::Second;
      column.field = &PrerequisiteField();
      splitGiven = true;
    } else {
      for (const RecordField& field : RecordFields)
        if (SameWord(h, field.key)) {
          column.role = field.kind == FieldKind::Prerequisites ? Column::Pair : Column::Field;
          column.field = &field;
          pairGiven = pairGiven || field.kind == FieldKind::Prerequisites;
        }
      if (column.role == Column::Unknown) ++report.ignoredKeys;
    }
    columns.push_back(column);
  }
  if (pairGiven && splitGiven)
    report.Refuse(LinePrefix(name, records[0].line) + "both a Prerequisite column and Prerequisite1 or Prerequisite2");
  if (sectionColumn < 0) report.Refuse(LinePrefix(name, records[0].line) + "no Section column");
  if (!report.Accepted()) return report;
  FieldSet noColumn;  // a key without a column leaves no row partial
  std::string missing;
  int missingCount = 0;
  for (const RecordField& field : RecordFields) {
    bool given = false;
    for (const ColumnRole& column : columns) given = given || column.field == &field;
    if (!given) missing += (missingCount++ ? ", " : "") + std::string(field.key);
    noColumn[FieldIndex(field)] = !given;
  }
  if (missingCount > 0)
    report.notes.push_back(name + ": no column " + missing +
                           (missingCount == 1 ? "; its values were kept" : "; their values were kept"));

  TablesImage read = tables;
  std::vector<int> rowOf(InfantryCount + VehicleCount + BuildingCount + 3, 0);
  auto flat = [](const ObjectRef& o) {
    int base = 0;
    for (Category c : AllCategories) {
      if (c == o.category) return base + o.index;
      base += InfoOf(c).count;
    }
    return 0;
  };
  int noSection = 0, firstNoSection = 0, objectRows = 0;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& row = records[r];
    auto cellAt = [&row](size_t j) -> std::string_view {
      return j < row.cells.size() ? TrimBlanks(row.cells[j]) : std::string_view{};
    };
    std::string_view section = cellAt(static_cast<size_t>(sectionColumn));
    if (section.size() >= 2 && section.front() == '[' && section.back() == ']')
      section = TrimBlanks(section.substr(1, section.size() - 2));
    // A total row or a blank row names no object.
    if (section.empty()) {
      if (noSection++ == 0) firstNoSection = row.line;
      continue;
    }
    ++objectRows;
    if (row.cells.size() > columns.size()) {
      bool extra = false;
      for (size_t j = columns.size(); j < row.cells.size(); ++j) extra = extra || !TrimBlanks(row.cells[j]).empty();
      if (extra) {
        report.Refuse(LinePrefix(name, row.line) + "more cells than the header has columns");
        continue;
      }
    }
    ObjectRef object{};
    if (!FindObject(section, object)) {
      report.Refuse(LinePrefix(name, row.line) + "unknown section " + std::string(section));
      continue;
    }
    int& first = rowOf[static_cast<size_t>(flat(object))];
    if (first != 0) {
      report.Refuse(LinePrefix(name, row.line) + Bracketed(object) + ": section repeated (first at line " +
                    std::to_string(first) + ")");
      continue;
    }
    first = row.line;
    if (categoryColumn >= 0) {
      std::string_view category = cellAt(static_cast<size_t>(categoryColumn));
      if (!category.empty() && !CategoryMatches(category, object.category))
        report.Refuse(LinePrefix(name, row.line) + Bracketed(object) + ": Category " + std::string(category) +
                      ", but it is " + ArticleWord(object.category));
    }
    // A row that fills some cells but leaves one of an always-written key empty ("only my
    // changes") keeps what its empty cells do not say, as a partial RULES.INI section does.
    FieldSet filled;
    for (size_t j = 0; j < columns.size(); ++j)
      if (columns[j].field && !cellAt(j).empty()) filled.set(FieldIndex(*columns[j].field));
    const bool complete = filled.none() || IsCompleteSection(object.category, filled | noColumn);
    if (!complete)
      report.notes.push_back(LinePrefix(name, row.line) + Bracketed(object) +
                             ": a row with empty cells; they kept their values");
    uint8_t* record = RecordIn(read, object.category, object.index);
    for (size_t j = 0; j < columns.size(); ++j) {
      const ColumnRole& column = columns[j];
      if (!column.field) continue;
      const RecordField& field = *column.field;
      std::string_view value = cellAt(j);
      const std::string& key = column.role == Column::Field || column.role == Column::Pair ? field.key : column.header;
      if (!HasField(field, object.category)) {
        if (!value.empty())
          report.Refuse(ValueProblem(name, row.line, object, key, value, ArticleWord(object.category) + " has no " + key));
        continue;
      }
      if (value.empty() && !complete) continue;
      std::string why;
      const FieldRef ref = RefOf(field, object.category);
      if (column.role == Column::First || column.role == Column::Second) {
        int16_t code = 0;
        if (!ParseOneBuilding(value, code, why))
          report.Refuse(ValueProblem(name, row.line, object, key, value, why));
        else
          WriteField(record, column.role == Column::First ? ref : SecondRef(ref), code);
        continue;
      }
      if (value.empty() && (field.kind == FieldKind::Armour || field.kind == FieldKind::Owner)) {
        report.notes.push_back(LinePrefix(name, row.line) + Bracketed(object) + " has no " + key +
                               "; its value was kept");
        continue;
      }
      int16_t parsed[2] = {0, 0};
      if (!(value.empty() && field.kind == FieldKind::Weapon) && !ParseValue(field.kind, value, parsed, why)) {
        report.Refuse(ValueProblem(name, row.line, object, key, value, why));
        continue;
      }
      StoreValue(record, field, object.category, parsed);
    }
  }
  if (noSection > 0)
    report.notes.push_back(LinePrefix(name, firstNoSection) +
                           (noSection == 1 ? "a row with no Section was ignored"
                                           : std::to_string(noSection) + " rows with no Section were ignored (the first here)"));
  if (objectRows == 0) report.Refuse(name + ": no object rows: expected a header row and a row per object");
  int absent = 0;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      if (rowOf[static_cast<size_t>(flat({category, i}))] == 0) ++absent;
  if (absent > 0 && objectRows > 0) report.notes.push_back(AbsentObjectsNote(name, absent));
  if (!report.Accepted()) return report;
  report.changes = Changes(tables, read);
  report.changed = static_cast<int>(report.changes.size());
  tables = read;
  return report;
}
