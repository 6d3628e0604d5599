// A RULES.INI that this editor did not write (a user's own, or a mod's) is kept beside the
// new one by the Save that replaces it.
#pragma once

#include <string>

struct Replacement;

// When name is a regular file that reading it and writing the tables read from it does not
// give back byte for byte, stages a copy of it as "<name>.bak-<date>-<time>" in copy and
// returns true; the Save commits it with the other replacements. Otherwise false.
bool StageForeignRulesCopy(Replacement& copy, const std::string& name, bool sync);

// Whether this editor would write text for some tables: read it, write it, same bytes.
bool WrittenByThisEditor(const std::string& text);
