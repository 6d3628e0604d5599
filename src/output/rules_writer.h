// The RULES.INI writer.
#pragma once

#include "output/text_file.h"

// Writes RULES.INI into the current directory from the working tables:
// WriteRulesFile("RULES.INI", true).
void WriteRules();

// Writes the rules file under name. sync=false skips the fsyncs and nothing else.
void WriteRulesFile(const char* name, bool sync);

// The fixed text before and after the generated sections, line by line.
void WriteTemplateHead(TextFile& file);
void WriteTemplateTail(TextFile& file);
