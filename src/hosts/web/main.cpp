// The page's entry: the editor on the canvas, with the page's bar carried out between
// frames by the editor's own routines, and every Save offered as a download and kept in
// the browser's storage.
#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "base/files.h"
#include "base/runtime_error.h"
#include "hosts/web/web_page.h"
#include "hosts/web/web_platform.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rules/tables.h"
#include "store/save.h"
#include "store/settings.h"

namespace {

constexpr const char* CsvFile = "/tmp/RULES.CSV";

// The key or click that closed the box belongs to it; releases still tell the input model
// that a key or button held when the box opened is up now.
void ShowBox(const char* title, const char* text) {
  PageShowBox(title, text);
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_KEYDOWN);
    SDL_FlushEvents(SDL_TEXTEDITING, SDL_TEXTINPUT);
    SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
  }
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
  // to storage.
  void Notice() {
    const ino_t nowRules = FileId(RulesFileName), nowProgram = FileId(ProgramFile());
    if (known && nowRules != rules && nowRules != 0) PageDownload(RulesFileName, RulesFileName);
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
      Recoverably(Save);
    } else if (request == "csv") {
      if (Recoverably([] { ExportCsvFile(CsvFile); })) PageDownload(CsvFile, "RULES.CSV");
      std::remove(CsvFile);
    } else if (request == "reset") {
      RestoreDefaults();
      Recoverably(SaveSettings);
    }
    Saved.Notice();
  }
}

}  // namespace

int main(int, char** argv) {
  SetErrorDialog(ShowBox);
  SetProgramFile(ResolveProgramFile(argv[0]));
  WebPlatform platform;
  platform.SetFrameStart(RunPageRequests);
  SetPlatformBackend(&platform);
  const int code = VarnokMain();
  PageEnded(code);
  return code;
}
