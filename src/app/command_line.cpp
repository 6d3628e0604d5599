/*
 * Turns the program's arguments into a CommandLine and carries out the jobs that need no window.
 * ParseCommandLine only fills the struct, recording the first mistake in its error field.
 * AnswerAtOnce then settles mistakes, help and version, and its -1 passes control on.
 * RunWithoutWindow does the file work on the working tables, which the import, export and save
 * calls share: it tests the output paths, loads, imports, writes the outputs and saves last. That
 * order lets a refused path or import end the run before an output is written.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "app/import.h"
#include "app/own_rules.h"
#include "base/files.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "store/rules_backup.h"
#include "store/save.h"
#include "store/output_targets.h"
#include "store/settings.h"

namespace {

// The value of an option that takes a file: "--opt FILE" or "--opt=FILE".
bool TakeValue(const char* option, int argc, const char* const* argv, int& i, std::string& value,
               std::string& error) {
  // Returns true when arg is this option, even if its value is missing: error is then set and the
  // caller's loop ends. i moves only when the value is the following argument, so the caller's ++i
  // steps past both.
  const size_t len = std::strlen(option);
  const char* arg = argv[i];
  if (std::strncmp(arg, option, len) != 0) return false;
  if (arg[len] == '=') {
    // For "--import=a.csv" len is 8, so the value starts at index 9: "a.csv".
    value = arg + len + 1;
  } else if (arg[len] != '\0') {
    // Only the beginning matched, so this is another option: "--export-changes" tried as
    // "--export" has '-' at index 8 and is left for its own test.
    return false;
  } else if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
    value = argv[++i];
  } else {
    // "--import --save": the next option is no file name ("--import=--x" names one).
    value.clear();
  }
  if (value.empty())
    error = std::string(option) + " needs a file name" +
            (arg[len] == '\0' && i + 1 < argc ? std::string(" (") + argv[i + 1] + " is an option)" : "");
  return true;
}

}  // namespace

// Exit codes and option behaviour are written out by hand here, so a change in exit_codes.h or in
// the parser needs the same change in this text.
const char* const UsageText =
    "Usage: varnok [--import FILE]... [--export FILE] [--write-into FILE]\n"
    "              [--export-changes FILE] [--save]\n"
    "       varnok --check FILE...\n"
    "       varnok --help | --version\n"
    "\n"
    "Without options the editor opens its window with the stored tables.\n"
    "  --import FILE  read FILE into the tables: a name ending in .csv as a\n"
    "                 spreadsheet, any other as a RULES.INI; may be given more\n"
    "                 than once, applied in order; alone, the window then opens\n"
    "  --export FILE  write the tables to FILE: .csv as a spreadsheet, any other\n"
    "                 name as RULES.INI text; no window opens\n"
    "  --write-into FILE  write the tables into your own RULES.INI, FILE, which\n"
    "                 must exist: only the lines of changed values change, every\n"
    "                 other section, comment and line stays; the old file is kept\n"
    "                 as FILE.bak-<date>-<time>; no window opens\n"
    "  --export-changes FILE  write only what differs from the built-in values:\n"
    "                 .csv as a spreadsheet, any other name as RULES.INI text; no\n"
    "                 window opens\n"
    "  --save         do what the Save button does: RULES.INI in the current\n"
    "                 directory and the tables stored in the program file; no\n"
    "                 window opens\n"
    "  --check FILE...  read each FILE onto the stored tables as --import would\n"
    "                 and print the same report, including each line the game may\n"
    "                 read otherwise; writes nothing; exit code 0 accepted, 65\n"
    "                 refused, 1 accepted with lines the game may read otherwise\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit codes: 0 done; 64 options not understood, or an output file refused (the\n"
    "program file itself, or not a regular file; for --write-into a missing one);\n"
    "65 an import was refused, or --write-into or --export-changes could not write\n"
    "the tables so that they read back (nothing was changed); otherwise the runtime\n"
    "error's number (2: file not found).\n";

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    const char* arg = argv[i];
    std::string value;
    if (TakeValue("--import", argc, argv, i, value, line.error)) {
      // Repeats add up for --import, while a repeated output option keeps just its last file.
      line.imports.push_back(value);
    } else if (TakeValue("--export", argc, argv, i, value, line.error)) {
      line.exportTo = value;
    } else if (TakeValue("--write-into", argc, argv, i, value, line.error)) {
      line.writeInto = value;
    } else if (TakeValue("--export-changes", argc, argv, i, value, line.error)) {
      line.exportChanges = value;
    } else if (std::strcmp(arg, "--check") == 0 || std::strncmp(arg, "--check=", 8) == 0) {
      // "--check" has 7 characters, so index 7 holds either the end of the string or '='. With '='
      // the name starts at index 8, and "--check=" yields an empty first name, refused below.
      if (arg[7] == '=') line.checks.push_back(arg + 8);
      while (i + 1 < argc) line.checks.push_back(argv[++i]);
      if (line.checks.empty() || line.checks.front().empty()) line.error = "--check needs a file name";
    } else if (std::strcmp(arg, "--save") == 0) {
      line.save = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      line.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      line.version = true;
    } else if (arg[0] == '-') {
      line.error = std::string("unknown option ") + arg;
    } else {
      line.error = std::string("stray argument ") + arg + ": it belongs to no option (a file to read is given as --import FILE)";
    }
  }
  bool optionAfterCheck = false;
  // --check swallowed everything after it, so "--check a.ini --save" gives the files "a.ini" and
  // "--save"; the second is caught here. Options given before --check are found by their fields
  // instead.
  for (const std::string& file : line.checks) optionAfterCheck |= file.rfind("--", 0) == 0;
  if (line.error.empty() && !line.checks.empty() &&
      (optionAfterCheck || !line.imports.empty() || line.save || !line.exportTo.empty() || !line.writeInto.empty() ||
       !line.exportChanges.empty()))
    line.error = "--check takes only files, no other option";
  return line;
}

// A mistake outranks help and version: "--help --bogus" ends with ExitUsage. The -1 cannot be
// confused with the exit codes returned here, 0 and ExitUsage.
int AnswerAtOnce(const CommandLine& line) {
  if (!line.error.empty()) {
    std::fprintf(stderr, "varnok: %s\n\n%s", line.error.c_str(), UsageText);
    std::fflush(stderr);
    return ExitUsage;
  }
  if (line.help) {
    std::fputs(UsageText, stdout);
    std::fflush(stdout);
    return 0;
  }
  if (line.version) {
    std::printf("Varnok editor %s\n", VARNOK_VERSION);
    std::fflush(stdout);
    return 0;
  }
  return -1;
}

int RunWithoutWindow(const CommandLine& line, const std::string& programFile) {
  // Reads the program file and the files named, and opens nothing for writing.
  if (!line.checks.empty()) {
    // What a killed run left is finished first (a read-only folder is fine when nothing is left).
    LoadTables(programFile, false);
    // Each file is read onto its own copy of the stored tables, so one checked file does not
    // affect the next, unlike successive imports.
    return CheckRulesFiles(line.checks, programFile);
  }
  if (!line.exportTo.empty()) {
    if (const std::string refusal = OutputRefusal(line.exportTo, programFile); !refusal.empty()) {
      std::fprintf(stderr, "varnok: %s\n", refusal.c_str());
      std::fflush(stderr);
      return ExitUsage;
    }
  }
  // Both paths are tested before anything is loaded; if both are refused, only the --write-into
  // reason is printed.
  const std::string refusals[2] = {line.writeInto.empty() ? "" : WriteIntoRefusal(line.writeInto, programFile),
                                   line.exportChanges.empty() ? "" : OutputRefusal(line.exportChanges, programFile)};
  for (const std::string& refusal : refusals)
    if (!refusal.empty()) {
      std::fprintf(stderr, "varnok: %s\n", refusal.c_str());
      std::fflush(stderr);
      return ExitUsage;
    }
  // Only a Save writes the program file: every other job runs on a read-only one.
  LoadTables(programFile, line.save);
  // Must come before the imports, which add to this list; the report after the Save then names
  // only files from this run.
  ForgetUnwrittenSections();
  // Each import builds on the working tables left by the one before, so a later file wins where
  // both set a value. A refusal returns before any export or Save.
  for (const std::string& path : line.imports)
    if (!ImportRulesFile(path)) return ExitRefused;
  if (!line.exportTo.empty()) ExportFile(line.exportTo, programFile);
  if (!line.writeInto.empty())
    if (const int code = WriteIntoRulesFile(line.writeInto, programFile); code != 0) return code;
  if (!line.exportChanges.empty())
    if (const int code = ExportChangesFile(line.exportChanges, programFile); code != 0) return code;
  if (line.save) {
    // Saving comes last, so a nonzero code from --write-into or --export-changes returns before
    // the program file is saved.
    Save(programFile);
    std::fprintf(stderr, "Saved %s and the tables in %s\n", RulesFileName, programFile.c_str());
    ReportUnwrittenSections();
  }
  std::fflush(stderr);
  return 0;
}
