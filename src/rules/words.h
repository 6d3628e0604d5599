// Words as the rules files give them: blanks trimmed, compared in any case, misspellings
// measured, and a long text cut for a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string_view TrimBlanks(std::string_view text);
bool SameWord(std::string_view a, std::string_view b);  // any case
// Edits (a letter added, left out, changed, or two swapped) from a to b, in any case.
int WordDistance(std::string_view a, std::string_view b);
// Whether a misspelt word is near enough to name to suggest it.
bool NearEnough(std::string_view word, std::string_view name);
// Its distance from name when it is near enough, else -1.
int NearDistance(std::string_view word, std::string_view name);

// Text of a file as a message quotes it: at most ExcerptChars characters, "..." ending a cut.
constexpr size_t ExcerptChars = 40;
std::string Excerpt(std::string_view text);
