// The RULES.INI writer.
#pragma once

#include "output/text_file.h"

constexpr const char* RulesFileName = "RULES.INI";

// Writes RULES.INI into the current directory from the working tables:
// WriteRulesFile(RulesFileName, true).
void WriteRules();

// Writes the rules file under name. sync=false skips the fsyncs and nothing else.
void WriteRulesFile(const char* name, bool sync);

// The rules half of a Save: the new file written in full and synced beside name, not yet
// in its place (CommitReplacement(file.file) puts it there).
void StageRules(TextFile& file, const char* name, bool sync);

// The fixed text before and after the generated sections, line by line.
void WriteTemplateHead(TextFile& file);
void WriteTemplateTail(TextFile& file);
