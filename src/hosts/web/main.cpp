// The page's entry: the editor on the canvas, with the page's bar carried out between
// frames by the editor's own routines, and every Save offered as a download and kept in
// the browser's storage.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/files.h"
#include "base/runtime_error.h"
#include "hosts/web/web_page.h"
#include "hosts/web/web_platform.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rules/tables.h"
#include "store/rules_backup.h"
#include "store/settings.h"

namespace {

constexpr const char* CsvFile = "/tmp/RULES.CSV";

void ShowBox(const char* title, const char* text) {
  PageShowBox(title, text);
  PageBoxClosed();
}

// A failure is reported in the box and leaves the editor running, as a failed Save does.
template <typename Action>
bool Recoverably(Action action) {
  const RecoverableFailures recoverable;
  bool done = true;
  try {
    action();
  } catch (const ReportedFailure&) {
    done = false;
  }
  return done;
}

// A file replaced by a Save is a new file: its inode number tells.
ino_t FileId(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct SavedFiles {
  ino_t rules = 0, program = 0;
  bool known = false;

  // A Save from the editor's button or the bar: RULES.INI goes to the user, the tables
  // to storage. The page's storage keeps no RULES.INI: only the editor writes there, so
  // there is nothing of the user's to keep a copy of when the next Save writes it.
  void Notice() {
    const ino_t nowRules = FileId(RulesFileName), nowProgram = FileId(ProgramFile());
    if (known && nowRules != rules && nowRules != 0) {
      PageDownload(RulesFileName, RulesFileName);
      std::remove(RulesFileName);
    }
    if (known && nowProgram != program) PageStore();
    rules = nowRules;
    program = nowProgram;
    known = true;
  }
};

SavedFiles Saved;
// A Save is looked for every few frames: a file system lookup each frame shows on an idle page.
constexpr int NoticeEveryFrames = 8;
int FramesToNotice = 0;

void RunPageRequests() {
  if (--FramesToNotice <= 0) {
    FramesToNotice = NoticeEveryFrames;
    Saved.Notice();
  }
  std::string request;
  while (PageTakeRequest(request)) {
    if (request == "save") {
      PressSave();
    } else if (request == "csv") {
      if (Recoverably([] { ExportCsvFile(CsvFile); })) PageDownload(CsvFile, "RULES.CSV");
      std::remove(CsvFile);
    } else if (request == "reset") {
      RestoreDefaults();
      if (Recoverably(SaveSettings)) TablesStored();
    }
    Saved.Notice();
  }
}

// What earlier versions of the page left in its storage: a RULES.INI and the copies of it
// that their Saves kept.
void ForgetStoredRules() {
  std::remove(RulesFileName);
  const std::string stem = KeptCopyStem(RulesFileName);
  DIR* folder = opendir(".");
  if (!folder) return;
  std::vector<std::string> copies;
  while (const dirent* entry = readdir(folder)) {
    if (std::string(entry->d_name).rfind(stem, 0) == 0) copies.emplace_back(entry->d_name);
  }
  closedir(folder);
  for (const std::string& copy : copies) std::remove(copy.c_str());
}

}  // namespace

int main(int, char** argv) {
  ForgetStoredRules();
  SetErrorDialog(ShowBox);
  SetProgramFile(ResolveProgramFile(argv[0]));
  WebPlatform platform;
  platform.SetFrameStart(RunPageRequests);
  SetPlatformBackend(&platform);
  const int code = VarnokMain();
  PageEnded(code);
  return code;
}
