// A RULES.INI that this editor did not write (a user's own, a mod's, a hand edit of the
// editor's, another copy's) is kept beside the new one by the Save that replaces it.
#pragma once

#include <string>

#include "rules/fields.h"

struct Replacement;

// When name is a regular file other than the text that stored (the tables stored in this
// program file) writes, stages a copy of it as "<name>.bak-<date>-<time>" in copy and
// returns true; the caller commits it. Otherwise false. A failure to look at or read the
// file gives the report: it might be the user's only copy.
bool StageForeignRulesCopy(Replacement& copy, const std::string& name, const TablesImage& stored, bool sync);

// Every kept copy of name begins with this (for the start's sweep of what killed Saves left).
std::string KeptCopyStem(const std::string& name);
