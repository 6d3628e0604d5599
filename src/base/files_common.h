// What the file layer of every platform shares: the naming of its temporary files and the
// list of replacements under way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files.h"

// Temporary files are named <target><TempMarker><TempRandomChars letters or digits><TempSuffix>.
constexpr const char* TempMarker = ".varnok-";
constexpr const char* TempSuffix = ".tmp";
constexpr size_t TempRandomChars = 8;
// Names tried before a create that keeps finding its name taken gives up.
constexpr int CreateAttempts = 100;

// TempRandomChars random bytes as letters and digits.
std::string TempLetters(const uint8_t* random);
// name is head followed by the random part and TempSuffix.
bool IsTempName(const std::string& name, const std::string& head, bool ignoreCase);

// Why a program file cannot be replaced, in the words of the report.
enum class Refusal { ReadOnly, NotYours, Directory };
// owner: who the file belongs to (NotYours); dir: its directory (Directory).
std::string RefusalWords(const std::string& path, Refusal why, CheckTime when, const std::string& owner,
                         const std::string& dir);

// A replacement's fields set for a new start, nothing open yet.
void ResetReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place);

// The replacements under way, for DiscardReplacements.
void TrackReplacement(Replacement* r);
void UntrackReplacement(Replacement* r);
// Takes the next replacement under way off the list; nullptr when none is left.
Replacement* TakePendingReplacement();
