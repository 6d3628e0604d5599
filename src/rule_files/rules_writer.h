// The RULES.INI writer.
#pragma once

#include <string>

#include "rule_files/text_file.h"
#include "rules/fields.h"

constexpr const char* RulesFileName = "RULES.INI";

// Writes RULES.INI into the current directory from the working tables:
// WriteRulesFile(RulesFileName, true).
void WriteRules();

// Writes the rules file under name. sync=false skips the fsyncs and nothing else.
void WriteRulesFile(const char* name, bool sync);

// The rules half of a Save: the new file written in full and synced beside name, not yet
// in its place (CommitReplacement(file.file) puts it there).
void StageRules(TextFile& file, const char* name, bool sync);

// The whole text of a rules file from tables, into file.
void WriteRulesText(TextFile& file, const TablesImage& tables);
// The same text in memory: the bytes a Save writes for tables.
std::string RulesText(const TablesImage& tables);
// The rules text of the working tables under name, without the attribute marks of a Save.
void ExportRulesFile(const char* name);

// The fixed text before and after the generated sections, line by line.
void WriteTemplateHead(TextFile& file);
void WriteTemplateTail(TextFile& file);
