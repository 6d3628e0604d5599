// The page's entry: the editor on the canvas, with the page's bar carried out between
// frames by the editor's own routines, and every Save offered as a download and kept in
// the browser's storage. With a game folder open, the current folder is the page's mirror
// of it: a Save or a write into RULES.INI runs there as on the desktop, and its files are
// carried into the game folder before they take their places in the mirror.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/own_rules.h"
#include "base/files.h"
#include "base/runtime_error.h"
#include "hosts/web/web_page.h"
#include "hosts/web/web_platform.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rules/tables.h"
#include "store/rules_backup.h"
#include "store/save.h"
#include "store/settings.h"

namespace {

constexpr const char* CsvFile = "/tmp/RULES.CSV";
// The game folder's mirror (page.js fills it from the folder).
constexpr const char* MirrorFolder = "/game";
bool InFolder = false;
// The program file in the page's storage, resolved at the start.
std::string ProgramPath;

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
    const ino_t nowRules = FileId(RulesFileName), nowProgram = FileId(ProgramPath);
    if (!InFolder && known && nowRules != rules && nowRules != 0) {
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
    } else if (request == "folder") {
      // The mirror is the current folder from now on; what is there is the folder's.
      InFolder = chdir(MirrorFolder) == 0;
      Saved.known = false;
    } else if (request == "write-into") {
      const std::string refusal = WriteIntoRefusal(RulesFileName, ProgramPath);
      if (!refusal.empty()) {
        ShowBox("Nothing was written.", refusal.c_str());
      } else {
        Recoverably([] { WriteIntoRulesFile(RulesFileName, ProgramPath); });
      }
    } else if (request == "reset") {
      RestoreDefaults();
      if (Recoverably([] { SaveSettings(ProgramPath); })) TablesStored();
    }
    Saved.Notice();
  }
}

// The staged files of the mirror go into the game folder, a new kept copy before the
// RULES.INI it keeps (the staged order puts the copy last); the program file stays here.
void DeliverToFolder(Replacement* const* staged, size_t count) {
  if (!InFolder) return;
  const std::string mirror = std::string(MirrorFolder) + "/";
  std::string list;
  for (size_t i = count; i-- > 0;) {
    std::string name = staged[i]->target;
    if (name.rfind(mirror, 0) == 0) name.erase(0, mirror.size());
    if (name.find('/') != std::string::npos) continue;
    list += name + "\t" + staged[i]->temp + "\n";
  }
  if (list.empty()) return;
  std::string reason;
  const int code = PageDeliver(list, reason);
  if (code != 0) RuntimeError(code, "WriteRules", reason);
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
  SetStagedOutlet(DeliverToFolder);
  ProgramPath = ResolveProgramFile(argv[0]);
  WebPlatform platform;
  platform.SetFrameStart(RunPageRequests);
  SetPlatformBackend(&platform);
  const int code = VarnokMain(ProgramPath);
  PageEnded(code);
  return code;
}
