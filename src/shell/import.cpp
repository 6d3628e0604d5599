#include "shell/import.h"

#include <filesystem>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/files.h"
#include "base/runtime_error.h"
#include "output/rules_import.h"
#include "rules/fields.h"
#include "screen/platform.h"
#include "screen/scan_codes.h"

namespace {

constexpr const char* ImportPlace = "ImportRules";
constexpr int SettleMs = 10;
constexpr int SettleLimitMs = 2000;  // a release the box swallowed is not waited for longer

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// At most one byte past the limit: enough to refuse a larger file without reading it all.
std::string ReadText(InputFile& file) {
  const size_t len = file.size > MaxImportBytes ? MaxImportBytes + 1 : static_cast<size_t>(file.size);
  std::string text(len, '\0');
  text.resize(ReadInput(file, text.data(), len, 0));
  CloseInput(file);
  return text;
}

ImportReport ImportText(const std::string& text, const std::string& path, bool window) {
  TablesImage tables = WorkingTables();
  ImportReport report = ReadRulesFileText(text, path, tables);
  for (const std::string& problem : report.problems) std::fprintf(stderr, "%s\n", problem.c_str());
  if (report.Accepted()) {
    for (const std::string& note : report.notes) std::fprintf(stderr, "%s\n", note.c_str());
    std::fprintf(stderr, "%s\n", ImportSummary(report, BaseName(path)).c_str());
    if (const std::string others = OtherSectionsNote(report, BaseName(path)); window && !others.empty())
      std::fprintf(stderr, "%s\n", others.c_str());
    SetWorkingTables(tables);
  } else {
    std::fprintf(stderr, "Import of %s refused; nothing was changed.\n", BaseName(path).c_str());
  }
  std::fflush(stderr);
  return report;
}

// The click or key that closed the box must not reach the editor: wait until the button and
// Escape are let go, and drop what was typed.
void SettleAfterBox() {
  FlushKeyboardBuffer();
  for (int waited = 0; waited < SettleLimitMs && (ButtonDown() || ReadScanCode() == ScanEscape); waited += SettleMs)
    DelayMs(SettleMs);
  FlushKeyboardBuffer();
}

void ShowRefusal(const std::vector<std::string>& problems) {
  std::string text;
  for (size_t i = 0; i < problems.size() && i < BoxProblems; ++i) text += problems[i] + "\n";
  if (problems.size() > BoxProblems)
    text += "... and " + std::to_string(problems.size() - BoxProblems) + " more (see standard error)\n";
  if (ShowMessageBox(RefusedTitle, text.c_str())) SettleAfterBox();
}

}  // namespace

bool ImportRulesFile(const std::string& path, bool window) {
  InputFile file;
  OpenInput(file, path, ImportPlace);
  return ImportText(ReadText(file), path, window).Accepted();
}

void ImportDroppedFiles() {
  std::string path;
  while (TakeDroppedFile(path)) {
    InputFile file;
    std::error_code error;
    // A dropped folder or device would end the program at the first read.
    const bool regular = std::filesystem::is_regular_file(std::u8string(path.begin(), path.end()), error);
    if (!regular || !TryOpenInput(file, path, ImportPlace)) {
      const std::string problem = "cannot open " + path + (regular ? "" : ": not a file");
      std::fprintf(stderr, "%s\n", problem.c_str());
      ShowRefusal({problem});
      continue;
    }
    ImportReport report = ImportText(ReadText(file), path, true);
    if (!report.Accepted()) ShowRefusal(report.problems);
  }
}
