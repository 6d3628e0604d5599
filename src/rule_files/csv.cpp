// The tables as a spreadsheet (RFC 4180) and back: a header row, then one row per object;
// columns by header name, separated by ",", ";" or tab.
#include "rule_files/csv.h"

#include <cctype>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rule_files/import_changes.h"
#include "rule_files/import_text.h"
#include "rule_files/object_lookup.h"
#include "rule_files/rules_writer.h"
#include "rule_files/text_file.h"
#include "rule_files/write_into_plan.h"
#include "rules/words.h"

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

// A field of two values has a column for each, "Prerequisite1" and "Prerequisite2"; a column
// under its key alone takes both as RULES.INI does.
bool TwoColumns(const RecordField& field) { return CodecOf(field.kind).values == 2; }
std::string ColumnName(const RecordField& field, int value) { return field.key + std::to_string(value + 1); }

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
    problem = LinePrefix(name, 1) + Excerpt(line) + ": the separator must be a comma, a semicolon or a tab";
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

void AppendCell(std::string& out, std::string_view text) {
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
  for (const RecordField& field : RecordFields)
    for (int value = 0; value < CodecOf(field.kind).values; ++value) {
      out += ',';
      out += TwoColumns(field) ? ColumnName(field, value) : field.key;
    }
  return out + "\r\n";
}

void RowStart(std::string& out, Category category, int i) {
  out += InfoOf(category).word;
  out += ',';
  AppendCell(out, SectionName(category, i));
  out += ',';
  AppendCell(out, ObjectTitle(category, i));
}

bool CategoryMatches(std::string_view cell, Category category) {
  const std::string word = InfoOf(category).word;
  return SameWord(cell, word) || SameWord(cell, word + "s");
}

// What each column of the header row is.
struct CsvHeader {
  std::vector<ColumnRole> columns;
  int sectionColumn = -1;
  int categoryColumn = -1;
  FieldSet noColumn;  // a key without a column leaves no row partial
  FieldSet firstColumn, secondColumn;  // the values of a two-valued field have a column
};

// What the rows came to, for the notes after them.
struct RowsSeen {
  std::vector<int> lineOf = std::vector<int>(ObjectCount, 0);  // per object; 0: no row
  int noSection = 0;
  int firstNoSection = 0;
  int labels = 0;  // rows of the spreadsheet's own: "Total", "Sum"
  int firstLabel = 0;
  std::string firstLabelText;
  int objectRows = 0;
};

// Checks the bytes, settles the separator and splits the text into records; false, with the
// problem refused, when there is no header row to read.
bool ReadRecords(std::string_view text, const std::string& name, std::vector<CsvRecord>& records,
                 ImportReport& report) {
  if (std::string problem = UnreadableText(text, name); !problem.empty()) {
    report.Refuse(problem);
    return false;
  }
  text = TextBody(text);
  std::string problem;
  char sep = ',';
  const bool sepLine = SeparatorLine(text, sep, problem, name);
  if (!problem.empty()) {
    report.Refuse(problem);
    return false;
  }
  if (!sepLine) sep = DetectSeparator(text);
  if (!SplitRecords(text, sep, sepLine ? 2 : 1, records, problem, name)) {
    report.Refuse(problem);
    return false;
  }
  if (records.empty()) {
    report.Refuse(name + ": empty; no header row");
    return false;
  }
  return true;
}

// The column of a field's header name: its key, or for a two-valued field also Key1 or Key2.
void FieldColumn(ColumnRole& column, CsvHeader& header, FieldSet& pairGiven, FieldSet& splitGiven) {
  for (const RecordField& field : RecordFields) {
    const size_t f = FieldIndex(field);
    if (SameWord(column.header, field.key)) {
      column.role = TwoColumns(field) ? Column::Pair : Column::Field;
      column.field = &field;
      if (TwoColumns(field)) pairGiven[f] = header.firstColumn[f] = header.secondColumn[f] = true;
    } else if (TwoColumns(field) &&
               (SameWord(column.header, ColumnName(field, 0)) || SameWord(column.header, ColumnName(field, 1)))) {
      column.role = SameWord(column.header, ColumnName(field, 0)) ? Column::First : Column::Second;
      column.field = &field;
      splitGiven[f] = true;
      (column.role == Column::First ? header.firstColumn : header.secondColumn)[f] = true;
    }
  }
}

// The header: which column is what; a repeated name is found in one pass.
CsvHeader MapHeader(const CsvRecord& row, const std::string& name, ImportReport& report) {
  CsvHeader header;
  std::vector<ColumnRole>& columns = header.columns;
  std::unordered_map<std::string, size_t> firstColumn;
  FieldSet pairGiven, splitGiven;
  for (const std::string& cell : row.cells) {
    ColumnRole column;
    column.header = std::string(TrimBlanks(cell));
    const std::string_view h = column.header;
    const int at = static_cast<int>(columns.size());
    if (!h.empty()) {
      const auto [first, isNew] = firstColumn.emplace(Lower(h), columns.size());
      if (!isNew)
        report.Refuse(LinePrefix(name, row.line) + "column " + Excerpt(column.header) + " appears twice (columns " +
                      std::to_string(first->second + 1) + " and " + std::to_string(at + 1) + ")");
    }
    if (SameWord(h, "Category")) {
      column.role = Column::Category;
      header.categoryColumn = at;
    } else if (SameWord(h, "Section")) {
      column.role = Column::Section;
      header.sectionColumn = at;
    } else if (SameWord(h, "Name")) {
      column.role = Column::Name;
    } else {
      FieldColumn(column, header, pairGiven, splitGiven);
      if (column.role == Column::Unknown) ++report.ignoredKeys;
    }
    columns.push_back(column);
  }
  for (const RecordField& field : RecordFields)
    if (pairGiven[FieldIndex(field)] && splitGiven[FieldIndex(field)])
      report.Refuse(LinePrefix(name, row.line) + "both a " + field.key + " column and " + ColumnName(field, 0) +
                    " or " + ColumnName(field, 1));
  if (header.sectionColumn < 0) report.Refuse(LinePrefix(name, row.line) + "no Section column");
  for (const RecordField& field : RecordFields) {
    bool given = false;
    for (const ColumnRole& column : columns) given = given || column.field == &field;
    header.noColumn[FieldIndex(field)] = !given;
  }
  return header;
}

// Named as the columns are: the prerequisites by their halves.
void NoteMissingColumns(const CsvHeader& header, const std::string& name, ImportReport& report) {
  std::string missing;
  int missingCount = 0;
  auto add = [&](const std::string& column) { missing += (missingCount++ ? ", " : "") + column; };
  for (const RecordField& field : RecordFields) {
    const size_t f = FieldIndex(field);
    if (!TwoColumns(field)) {
      if (header.noColumn[f]) add(field.key);
      continue;
    }
    if (!header.firstColumn[f]) add(ColumnName(field, 0));
    if (!header.secondColumn[f]) add(ColumnName(field, 1));
  }
  if (missingCount > 0)
    report.notes.push_back(name + ": no column " + missing +
                           (missingCount == 1 ? "; its values were kept" : "; their values were kept"));
}

std::string_view CellAt(const CsvRecord& row, size_t j) {
  return j < row.cells.size() ? TrimBlanks(row.cells[j]) : std::string_view{};
}

// Words such as a spreadsheet's own rows carry in their first cell.
constexpr const char* LabelWords[] = {"total", "totals", "subtotal", "sum",     "average", "mean",
                                      "count", "min",    "max",      "minimum", "maximum"};

// A Section cell that names no object but reads as a label of the spreadsheet's own: no
// digit, and a word of LabelWords first, or a small letter and no near miss of an object's
// section name (a misspelt "dgo" is refused, not passed over).
bool ReadsLikeLabel(std::string_view section) {
  bool small = false;
  for (char c : section) {
    if (c >= '0' && c <= '9') return false;
    small = small || (c >= 'a' && c <= 'z');
  }
  const std::string_view first = section.substr(0, section.find_first_of(" \t:"));
  for (const char* word : LabelWords)
    if (SameWord(first, word)) return true;
  ObjectRef near{};
  return small && !NearestObject(section, near);
}

// "; did you mean [DOG]?" for a near miss of an object's section name, else "".
std::string NearSectionHint(std::string_view section) {
  ObjectRef near{};
  return NearestObject(section, near) ? "; did you mean " + Bracketed(near) + "?" : "";
}

// The object a row is for, or false for a row to skip: one that names none (a blank row or a
// label such as "Total", only counted), or one refused as a whole.
bool RowObject(const CsvRecord& row, const CsvHeader& header, const std::string& name, RowsSeen& seen,
               ObjectRef& object, ImportReport& report) {
  std::string_view section = CellAt(row, static_cast<size_t>(header.sectionColumn));
  if (section.size() >= 2 && section.front() == '[' && section.back() == ']')
    section = TrimBlanks(section.substr(1, section.size() - 2));
  if (section.empty()) {
    if (seen.noSection++ == 0) seen.firstNoSection = row.line;
    return false;
  }
  const bool found = FindObject(section, object);
  if (!found && ReadsLikeLabel(section)) {
    if (seen.labels++ == 0) {
      seen.firstLabel = row.line;
      seen.firstLabelText = Excerpt(section);
    }
    return false;
  }
  ++seen.objectRows;
  if (row.cells.size() > header.columns.size()) {
    bool extra = false;
    for (size_t j = header.columns.size(); j < row.cells.size(); ++j)
      extra = extra || !TrimBlanks(row.cells[j]).empty();
    if (extra) {
      report.Refuse(LinePrefix(name, row.line) + "more cells than the header has columns");
      return false;
    }
  }
  if (!found) {
    // Only the problems listed in words need their hint.
    const bool listed = report.problems.size() < ListedProblems;
    report.Refuse(LinePrefix(name, row.line) + "unknown section " + Excerpt(section) +
                  (listed ? NearSectionHint(section) : ""));
    return false;
  }
  int& first = seen.lineOf[static_cast<size_t>(ObjectNumber(object))];
  if (first != 0) {
    report.Refuse(LinePrefix(name, row.line) + Bracketed(object) + ": section repeated (first at line " +
                  std::to_string(first) + ")");
    return false;
  }
  first = row.line;
  // A wrong Category is refused, and the row's cells are still read for their own problems.
  if (header.categoryColumn >= 0) {
    std::string_view category = CellAt(row, static_cast<size_t>(header.categoryColumn));
    if (!category.empty() && !CategoryMatches(category, object.category))
      report.Refuse(LinePrefix(name, row.line) + Bracketed(object) + ": Category " + Excerpt(category) +
                    ", but it is " + ArticleWord(object.category));
  }
  return true;
}

// A row of an object, as its cells are read.
struct ObjectRow {
  int line;
  ObjectRef object;
  uint8_t* record;
  bool complete;  // false: its empty cells keep their values
};

// One cell of a field's column into the object's record.
void ReadCell(const ColumnRole& column, std::string_view value, const ObjectRow& row, const std::string& name,
              ImportReport& report) {
  const int line = row.line;
  const ObjectRef& object = row.object;
  const RecordField& field = *column.field;
  const std::string& key = column.role == Column::Field || column.role == Column::Pair ? field.key : column.header;
  if (!HasField(field, object.category)) {
    if (!value.empty())
      report.Refuse(ValueRefusal(name, line, object, key, value, ArticleWord(object.category) + " has no " + key));
    return;
  }
  if (value.empty() && !row.complete) return;
  std::string why;
  const FieldRef ref = RefOf(field, object.category);
  if (column.role == Column::First || column.role == Column::Second) {
    int16_t code = 0;
    if (!ParseCell(field.kind, value, code, why))
      report.Refuse(ValueRefusal(name, line, object, key, value, why));
    else
      WriteField(row.record, column.role == Column::First ? ref : SecondRef(ref), code);
    return;
  }
  const EmptyCell empty = CodecOf(field.kind).emptyCell;
  if (value.empty() && empty == EmptyCell::Kept) {
    report.notes.push_back(LinePrefix(name, line) + Bracketed(object) + " has no " + key + "; its value was kept");
    return;
  }
  FieldValue parsed{};
  if (!(value.empty() && empty == EmptyCell::Zero) && !ParseValue(field.kind, value, parsed, why)) {
    report.Refuse(ValueRefusal(name, line, object, key, value, why));
    return;
  }
  StoreValue(row.record, field, object.category, parsed);
}

void ReadRow(const CsvRecord& row, const CsvHeader& header, const std::string& name, TablesImage& read,
             RowsSeen& seen, ValueLines& lines, ImportReport& report) {
  ObjectRef object{};
  if (!RowObject(row, header, name, seen, object, report)) return;
  // A row that fills some cells but leaves one of an always-written key empty ("only my
  // changes") keeps what its empty cells do not say, as a partial RULES.INI section does;
  // a row that fills none keeps every value, as an empty section does.
  FieldSet filled;
  for (size_t j = 0; j < header.columns.size(); ++j)
    if (header.columns[j].field && !CellAt(row, j).empty()) filled.set(FieldIndex(*header.columns[j].field));
  const bool complete = filled.any() && IsCompleteSection(object.category, filled | header.noColumn);
  if (filled.none())
    report.notes.push_back(LinePrefix(name, row.line) + Bracketed(object) + ": a row with no values; it kept them all");
  else if (!complete)
    report.notes.push_back(LinePrefix(name, row.line) + Bracketed(object) +
                           ": a row with empty cells; they kept their values");
  const ObjectRow at{row.line, object, RecordIn(read, object.category, object.index), complete};
  for (size_t j = 0; j < header.columns.size(); ++j)
    if (const RecordField* field = header.columns[j].field) {
      ReadCell(header.columns[j], CellAt(row, j), at, name, report);
      lines.Of(object, *field) = row.line;
    }
}

// The rows that named no object, and the objects no row named.
void NoteRows(const RowsSeen& seen, const std::string& name, ImportReport& report) {
  if (seen.noSection > 0)
    report.notes.push_back(LinePrefix(name, seen.firstNoSection) +
                           (seen.noSection == 1
                                ? "a row with no Section was ignored"
                                : std::to_string(seen.noSection) + " rows with no Section were ignored (the first here)"));
  if (seen.labels > 0)
    report.notes.push_back(LinePrefix(name, seen.firstLabel) +
                           (seen.labels == 1 ? "the row " + seen.firstLabelText + " names no object and was ignored"
                                             : std::to_string(seen.labels) + " rows that name no object (the first: " +
                                                   seen.firstLabelText + ") were ignored"));
  if (seen.objectRows == 0) report.Refuse(name + ": no object rows: expected a header row and a row per object");
  int absent = 0;
  for (int line : seen.lineOf)
    if (line == 0) ++absent;
  if (absent > 0 && seen.objectRows > 0) report.notes.push_back(AbsentObjectsNote(name, absent));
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
        const FieldValue value = has ? ReadValue(record, field, category) : FieldValue{};
        for (size_t n = 0; n < CodecOf(field.kind).values; ++n) {
          out += ',';
          if (has) AppendCell(out, CellText(field.kind, value[n]));
        }
      }
      out += "\r\n";
    }
  return out;
}

namespace {

// The cells of one field in a changed object's row. A one-valued field's cell is filled when
// the row gives the field; each value of a two-valued field on its own: an empty cell keeps
// the built-in value, or is 0 in a complete row.
void ChangedCells(std::string& out, MergedRules& result, const RecordField& field, const ObjectRef& object,
                  const TablesImage& tables, const TablesImage& defaults, bool given, bool complete) {
  const Category category = object.category;
  const size_t values = CodecOf(field.kind).values;
  const bool has = HasField(field, category) && given;
  const FieldValue value = has ? ReadValue(RecordIn(tables, category, object.index), field, category) : FieldValue{};
  const FieldValue builtIn =
      has ? ReadValue(RecordIn(defaults, category, object.index), field, category) : FieldValue{};
  for (size_t n = 0; n < values; ++n) {
    out += ',';
    if (!has || (values > 1 && value[n] == (complete ? 0 : builtIn[n]))) continue;
    std::string text;
    if (!ExactCellText(field.kind, value[n], text))
      result.problems.push_back(Bracketed(object) + " " + field.key +
                                ": the tables hold a value that no spreadsheet cell gives back");
    AppendCell(out, text);
    ++result.keysInNewSections;
  }
}

}  // namespace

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
      RowStart(out, category, i);
      ++result.sectionsAdded;
      for (const RecordField& field : RecordFields)
        ChangedCells(out, result, field, {category, i}, tables, defaults, give[FieldIndex(field)], complete);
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
  std::vector<CsvRecord> records;
  if (!ReadRecords(text, name, records, report)) return report;
  const CsvHeader header = MapHeader(records[0], name, report);
  if (!report.Accepted()) return report;
  NoteMissingColumns(header, name, report);
  TablesImage read = tables;
  RowsSeen seen;
  ValueLines lines;
  for (size_t r = 1; r < records.size(); ++r) ReadRow(records[r], header, name, read, seen, lines, report);
  NoteRows(seen, name, report);
  return FinishImport(std::move(report), read, tables, lines);
}
