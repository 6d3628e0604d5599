// What the file layer of every platform shares: the naming of its temporary files and the
// list of replacements under way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"

// Temporary files are named <target><TempMarker><TempRandomChars letters or digits><TempSuffix>.
constexpr const char* TempMarker = ".varnok-";
constexpr const char* TempSuffix = ".tmp";
constexpr size_t TempRandomChars = 8;
// The old content of a target during a commit (and, on Windows, a program file set aside):
// <target><AsideMarker><random part><TempSuffix>; no temporary file has that naming.
constexpr const char* AsideMarker = ".varnok-old-";
// The journal of a commit under way, beside its first target; with UndoSuffix once the
// commit is being undone.
constexpr const char* JournalMarker = ".varnok-commit";
constexpr const char* UndoSuffix = "-undo";
// Names tried before a create that keeps finding its name taken gives up.
constexpr int CreateAttempts = 100;

// Where the last part of a path starts, less one: its last separator of this platform
// (npos for none).
size_t LastSeparator(const std::string& path);

// TempRandomChars random bytes as letters and digits.
std::string TempLetters(const uint8_t* random);
// name is head followed by the random part and TempSuffix.
bool IsTempName(const std::string& name, const std::string& head, bool ignoreCase);
// name is a temporary file of a target whose name begins with stem (a kept copy named by its
// time: stem "RULES.INI.bak-").
bool IsTempNameUnder(const std::string& name, const std::string& stem, bool ignoreCase);
// name is a journal of a commit (JournalPath, or the same with UndoSuffix).
bool IsJournalName(const std::string& name, bool ignoreCase);

// Why a program file cannot be replaced, in the words of the report.
enum class Refusal { ReadOnly, NotYours, Directory };
// owner: who the file belongs to (NotYours); dir: its directory (Directory).
std::string RefusalWords(const std::string& path, Refusal why, CheckTime when, const std::string& owner,
                         const std::string& dir);

// One replacement of a commit as its journal names it (absolute paths).
// seen: the target when the journal was written (its identity and size; empty: no file
// there), made: the new file; known: the journal says both (an older one says neither).
struct JournalEntry {
  std::string target, temp, backup;
  std::string seen, made;
  bool known = true;
};
std::string JournalPath(const std::string& firstTarget);
struct FsStat;
// What a journal records of a file: which one it is and its size; empty where the system
// cannot tell files apart.
std::string FileMark(const FsStat& st);
// The journal's bytes: a header that says whether the commit is to be finished (forward)
// or undone, the entries, and an end mark, so that a journal cut short by a kill is known
// as one (DecodeJournal gives false). Both headers have one length: the one can be written
// over the other.
std::string EncodeJournal(const std::vector<JournalEntry>& entries, bool forward);
bool DecodeJournal(const std::string& content, std::vector<JournalEntry>& entries, bool& forward);
// The files a journal names that its commit still needs (the new files and the second names
// of the old ones), added to files; a journal cut short names none (its commit never began).
void AddJournalFiles(const std::string& content, std::vector<std::string>& files);

// A replacement's fields set for a new start, nothing open yet.
void ResetReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place);

// The replacements under way, for DiscardReplacements.
void TrackReplacement(Replacement* r);
void UntrackReplacement(Replacement* r);
// Takes the next replacement under way off the list; nullptr when none is left.
Replacement* TakePendingReplacement();
