// The command line: bringing files in (--import), writing the tables out (--export) and
// saving (--save) without a window; started without arguments the editor just opens.
#pragma once

#include <string>
#include <vector>

#include "app/exit_codes.h"

struct CommandLine {
  std::vector<std::string> imports;  // in the order given
  std::string exportTo;              // empty: no --export
  std::string writeInto;             // empty: no --write-into
  std::string exportChanges;         // empty: no --export-changes
  std::vector<std::string> checks;   // --check FILE...: alone, every file after it
  bool save = false;
  bool help = false;
  bool version = false;
  std::string error;  // set: the arguments are not understood
  // --export, --write-into, --export-changes and --save need no window and never open one.
  bool WithoutWindow() const {
    return save || !exportTo.empty() || !writeInto.empty() || !exportChanges.empty() || !checks.empty();
  }
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

extern const char* const UsageText;

// --help, --version and arguments not understood: the exit code; -1 when there is more to do.
int AnswerAtOnce(const CommandLine& line);
// --export and --save on programFile: loads the stored tables, imports, exports, saves; returns the exit code (failures of files end with the runtime error report).
int RunWithoutWindow(const CommandLine& line, const std::string& programFile);

