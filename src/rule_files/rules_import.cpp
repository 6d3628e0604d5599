/*
 * Picks the reader by the file name's ending and puts the report's counts into sentences for the
 * user.
 */
#include "rule_files/rules_import.h"

#include "rules/words.h"

// The size test comes first: for a shorter path the subtraction would wrap and substr would throw.
bool IsCsvName(std::string_view path) { return path.size() >= 4 && SameWord(path.substr(path.size() - 4), ".csv"); }

ImportReport ReadRulesFileText(std::string_view text, const std::string& path, TablesImage& tables) {
  // Either kind of slash ends the folder part, so "maps\my/RULES.INI" is reported as "RULES.INI";
  // a path without one is used whole.
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return IsCsvName(path) ? ReadRulesCsv(text, name, tables) : ReadRulesIni(text, name, tables);
}

std::string ImportSummary(const ImportReport& report, const std::string& name) {
  // Only 1 takes the singular: 0 gives "0 notes".
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  const std::string head = "Imported " + name + ": " + count(report.changed, "value changed", "values changed") +
                           ", " + count(static_cast<int>(report.notes.size()), "note", "notes") + "; ";
  // A spreadsheet's ignoredKeys counts columns, and its sections are not mentioned.
  if (report.spreadsheet) return head + count(report.ignoredKeys, "column", "columns") + " ignored.";
  return head + count(report.ignoredSections, "section", "sections") + " and " +
         count(report.ignoredKeys, "key", "keys") + " ignored.";
}

namespace {
// The common ending of both notes below; it follows "; " and so starts in lower case.
constexpr const char* KeepOthersWords =
    "to keep them, write the units into your file with --write-into FILE, or only what differs from the "
    "built-in values with --export-changes FILE.";
}  // namespace

// Worded for before a Save, while UnwrittenSectionsNote speaks of one already done; both stay
// empty under the same condition.
std::string OtherSectionsNote(const ImportReport& report, const std::string& name) {
  if (report.spreadsheet || report.ignoredSections == 0) return "";
  // The count chooses the verb too: "its other 1 section is", "its other 2 sections are".
  const int n = report.ignoredSections;
  return name + ": its other " + std::to_string(n) + (n == 1 ? " section is" : " sections are") +
         " not edited here; Save writes the game's standard text for them and keeps the RULES.INI it replaces as "
         "RULES.INI.bak-<date>-<time>; " + KeepOthersWords;
}

std::string UnwrittenSectionsNote(const ImportReport& report, const std::string& name) {
  if (report.spreadsheet || report.ignoredSections == 0) return "";
  const int n = report.ignoredSections;
  return name + ": its other " + std::to_string(n) + (n == 1 ? " section was" : " sections were") +
         " not written into RULES.INI; " + KeepOthersWords;
}
