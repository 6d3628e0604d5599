// A RULES.INI that this editor did not write (a user's own, a mod's, a hand edit of the
// editor's, another copy's) is kept beside the new one by the commit that replaces it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rules/fields.h"

struct Replacement;

// The file that a replacement of name finds there, read whole.
struct OldFile {
  bool regular = false;  // a regular file is there (else nothing was read)
  std::string bytes;     // at most limit + 1 bytes of it
  std::string seen;      // FileSignature before the read: the commit requires that file
  bool changed = false;  // another program wrote or replaced it while it was read
};
// Reads name (a link or other non-regular file there reads as none); a failure to read
// gives the report.
OldFile ReadOldFile(const std::string& name, size_t limit = SIZE_MAX - 1);
// ReadOldFile, where a file that changed while it was read is the report of ChangedWhileRead.
OldFile ReadUnchangedFile(const std::string& name, size_t limit = SIZE_MAX - 1);

// A kept copy of name holds bytes already.
bool InKeptCopy(const std::string& name, const std::string& bytes);
// Stages bytes as a new kept copy "<name>.bak-<date>-<time>" in copy; the caller commits it
// in the same commit as name, after name.
void StageKeptCopy(Replacement& copy, const std::string& name, const std::string& bytes, bool sync);

// When old is a regular file that needs keeping (other than the text that stored, the
// tables stored in this program file, writes, and in no kept copy yet), stages its copy in
// copy and returns true; otherwise false.
bool StageForeignRulesCopy(Replacement& copy, const std::string& name, const OldFile& old, const TablesImage& stored,
                           bool sync);
