// A modder's own RULES.INI, made by hand from the writer's text of the built-in tables: an
// edited weapon section, comments, LF and CR LF lines, odd spacing, a section of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/fields.h"

// The file, and what it says differently from the built-in tables: [E1] Cost=120 (LF lines,
// blanks around "=", a comment) and [1TNK] Speed=10 (lower-case key, a tab after the value).
std::string ModderRulesIni();
// The lines of text, each with its own line end.
std::vector<std::string> LinesWithEnds(const std::string& text);
// The line numbers (0-based) at which two texts of equally many lines differ.
std::vector<size_t> DifferentLines(const std::string& a, const std::string& b);
// Deterministic edits all over the tables, within what the pages and files can say.
TablesImage ScrambledTables(uint32_t seed);
