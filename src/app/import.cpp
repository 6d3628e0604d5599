#include "app/import.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "app/exit_codes.h"
#include "base/files.h"
#include "base/runtime_error.h"
#include "editor/page_rows.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "rule_files/import_changes.h"
#include "rule_files/import_text.h"
#include "rule_files/object_lookup.h"
#include "rule_files/rules_import.h"
#include "rules/fields.h"
#include "store/settings.h"

namespace {

constexpr const char* ImportPlace = "ImportRules";

// Imported files whose other sections a Save does not write, for the next Save to name.
std::vector<std::string> UnwrittenSections;

// A changed value beyond what its page row steps or prompts through makes the page look odd.
void AddRangeNotes(ImportReport& report, const std::string& name) {
  for (const ValueChange& change : report.changes) {
    const FieldRef ref = RefOf(*change.field, change.object.category);
    for (const PageRow& row : RowsOf(change.object.category).rows) {
      int low = 0, high = 0;
      if (row.field.offset != ref.offset || !OfferedRange(row, low, high)) continue;
      if (change.after[0] < low || change.after[0] > high)
        report.notes.push_back((change.line > 0 ? LinePrefix(name, change.line) : name + ": ") +
                               Bracketed(change.object) + " " + change.field->key + "=" +
                               std::to_string(change.after[0]) +
                               " is outside what the page offers (" + std::to_string(low) + ".." +
                               std::to_string(high) + ")");
    }
  }
}

// At most one byte past the limit: enough to refuse a larger file without reading it all.
std::string ReadText(InputFile& file) {
  std::string text = ReadUpTo(file, uint64_t{MaxImportBytes} + 1);
  CloseInput(file);
  return text;
}

// Reads text onto tables and prints the report; tables change only when it is accepted.
ImportReport ReadAndReport(const std::string& text, const std::string& path, bool window, TablesImage& tables) {
  ImportReport report;
  try {
    report = ReadRulesFileText(text, path, tables);
  } catch (const std::bad_alloc&) {
    RuntimeError(ErrOutOfMemory, ImportPlace, "not enough memory to read " + path);
  }
  AddRangeNotes(report, ShownName(path));
  for (const std::string& problem : report.problems) std::fprintf(stderr, "%s\n", problem.c_str());
  if (report.moreProblems > 0) std::fprintf(stderr, "... and %d more problems\n", report.moreProblems);
  if (report.Accepted()) {
    for (const std::string& note : report.notes) std::fprintf(stderr, "%s\n", note.c_str());
    for (const ValueChange& change : report.changes) std::fprintf(stderr, "%s\n", ChangeLine(change).c_str());
    std::fprintf(stderr, "%s\n", ImportSummary(report, ShownName(path)).c_str());
    if (const std::string others = OtherSectionsNote(report, ShownName(path)); window && !others.empty())
      std::fprintf(stderr, "%s\n", others.c_str());
  } else {
    std::fprintf(stderr, "Import of %s refused; nothing was changed.\n", ShownName(path).c_str());
  }
  std::fflush(stderr);
  return report;
}

// Where a box does not wrap its lines (X11), a long note would stand off the screen.
constexpr size_t BoxLineWidth = 100;

// The line broken at blanks into lines of at most BoxLineWidth characters where it can be.
std::string Wrapped(const std::string& line) {
  std::string out;
  size_t start = 0;
  while (line.size() - start > BoxLineWidth) {
    size_t cut = line.rfind(' ', start + BoxLineWidth);
    if (cut == std::string::npos || cut <= start) cut = line.find(' ', start + BoxLineWidth);
    if (cut == std::string::npos) break;
    out.append(line, start, cut - start).append("\n");
    start = cut + 1;
  }
  return out.append(line, start, std::string::npos);
}

// Up to BoxProblems lines of a list of `total`, then how many more there are.
void AddLines(std::string& text, const char* heading, const std::vector<std::string>& lines, size_t total) {
  if (total == 0) return;
  text += std::string("\n") + heading + "\n";
  for (size_t i = 0; i < lines.size() && i < BoxProblems; ++i) text += Wrapped(lines[i]) + "\n";
  if (total > BoxProblems) text += "... and " + std::to_string(total - BoxProblems) + " more\n";
}

// What an accepted drop did, for one who sees no terminal: the summary, the first changes and
// notes (the names ignored, with the keys they may mean), and what a Save does with the rest.
void ShowAccepted(const ImportReport& report, const std::string& path) {
  std::string text = Wrapped(ImportSummary(report, ShownName(path))) + "\n";
  std::vector<std::string> changes;
  for (size_t i = 0; i < report.changes.size() && i < BoxProblems; ++i) changes.push_back(ChangeLine(report.changes[i]));
  AddLines(text, "Changes:", changes, report.changes.size());
  AddLines(text, "Notes:", report.notes, report.notes.size());
  if (const std::string others = OtherSectionsNote(report, ShownName(path)); !others.empty())
    text.append("\n").append(Wrapped(others)).append("\n");  // appended: GCC 12 gives -Wrestrict on literal + string
  if (ShowMessageBox(AcceptedTitle, text.c_str())) SettleAfterBox();
}

ImportReport ImportText(const std::string& text, const std::string& path, bool window) {
  TablesImage tables = WorkingTables();
  ImportReport report = ReadAndReport(text, path, window, tables);
  if (report.Accepted()) {
    SetWorkingTables(tables);
    if (!OtherSectionsNote(report, ShownName(path)).empty())
      UnwrittenSections.push_back(UnwrittenSectionsNote(report, ShownName(path)));
  }
  return report;
}

void ShowRefusal(const std::vector<std::string>& problems, int moreProblems) {
  std::string text;
  for (size_t i = 0; i < problems.size() && i < BoxProblems; ++i) text += problems[i] + "\n";
  const size_t more = problems.size() > BoxProblems ? problems.size() - BoxProblems : 0;
  if (more + static_cast<size_t>(moreProblems) > 0)
    text += "... and " + std::to_string(more + static_cast<size_t>(moreProblems)) + " more\n";
  if (ShowMessageBox(RefusedTitle, text.c_str())) SettleAfterBox();
}

// A directory, pipe or device is refused at once, as a refused import.
bool OpenImport(InputFile& file, const std::string& path, std::string& problem) {
  std::string notRegular;
  if (OpenRegularInput(file, path, ImportPlace, notRegular)) return true;
  if (notRegular.empty()) return false;
  problem = "cannot import " + path + ": " + notRegular + ", not a file";
  return false;
}

void ReportRefusedOpen(const std::string& path, const std::string& problem) {
  std::fprintf(stderr, "%s\nImport of %s refused; nothing was changed.\n", problem.c_str(), ShownName(path).c_str());
  std::fflush(stderr);
}

}  // namespace

bool ImportRulesFile(const std::string& path, bool window) {
  InputFile file;
  std::string problem;
  if (!OpenImport(file, path, problem)) {
    if (problem.empty()) FailOpenInput(path, ImportPlace);
    ReportRefusedOpen(path, problem);
    return false;
  }
  return ImportText(ReadText(file), path, window).Accepted();
}

int CheckRulesFiles(const std::vector<std::string>& paths, const std::string& programFile) {
  const TablesImage stored = StoredTables(programFile);
  int code = 0;
  for (const std::string& path : paths) {
    InputFile file;
    std::string problem;
    if (!OpenImport(file, path, problem)) {
      if (problem.empty()) FailOpenInput(path, ImportPlace);
      ReportRefusedOpen(path, problem);
      code = ExitRefused;
      continue;
    }
    TablesImage tables = stored;
    const ImportReport report = ReadAndReport(ReadText(file), path, false, tables);
    if (!report.Accepted())
      code = ExitRefused;
    else if (report.readOtherwise > 0 && code == 0)
      code = ExitReadOtherwise;
  }
  return code;
}

void ImportDroppedFiles() {
  std::string path;
  while (TakeDroppedFile(path)) {
    InputFile file;
    std::string problem;
    if (!OpenImport(file, path, problem)) {
      if (problem.empty()) problem = "cannot open " + path;
      ReportRefusedOpen(path, problem);
      ShowRefusal({problem}, 0);
      continue;
    }
    ImportReport report = ImportText(ReadText(file), path, true);
    if (report.Accepted())
      ShowAccepted(report, path);
    else
      ShowRefusal(report.problems, report.moreProblems);
  }
}

void ReportUnwrittenSections() {
  for (const std::string& note : UnwrittenSections) std::fprintf(stderr, "%s\n", note.c_str());
  std::fflush(stderr);
  UnwrittenSections.clear();
}

void ForgetUnwrittenSections() { UnwrittenSections.clear(); }
