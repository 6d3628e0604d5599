/*
 * Holds the parts of the file layer that need no system calls of their own: recognizing temporary
 * and journal names, wording refusals, turning a commit's journal into bytes and back, and listing
 * the replacements under way. Reads go through ReadInput, which each platform supplies. The list
 * is the one piece of shared state: TrackReplacement enters a replacement, UntrackReplacement or
 * its destructor takes it out, and TakePendingReplacement empties the list one by one for
 * clean-up. A journal written by EncodeJournal is read back by DecodeJournal, so both must agree
 * on the order of the fields.
 */
#include "base/files_common.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/file_system.h"
#include "base/runtime_error.h"

namespace {

// A null slot is free, and free slots may lie between used ones. The pointers are borrowed, so a
// replacement must leave the list before its memory goes away.
constexpr int MaxPending = 16;
Replacement* Pending[MaxPending] = {};

}  // namespace

std::string BaseName(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string ShownName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads exactly TempRandomChars bytes from random. The alphabet has 62 characters once its closing
// NUL is left out, so a byte of 65 gives index 3, the letter D.
std::string TempLetters(const uint8_t* random) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string letters;
  for (size_t i = 0; i < TempRandomChars; ++i) letters += alphabet[random[i] % (sizeof alphabet - 1)];
  return letters;
}

// The exact length is checked first, which keeps the comparisons below inside name. With head
// "RULES.INI.varnok-" (17 characters) only a name of 17 + 8 + 4 = 29 characters can match.
bool IsTempName(const std::string& name, const std::string& head, bool ignoreCase) {
  const size_t suffix = std::strlen(TempSuffix);
  if (name.size() != head.size() + TempRandomChars + suffix) return false;
  auto same = [ignoreCase](char a, char b) {
    return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                      : a == b;
  };
  if (!std::equal(head.begin(), head.end(), name.begin(), same)) return false;
  if (!std::equal(name.end() - static_cast<long>(suffix), name.end(), TempSuffix, same)) return false;
  return std::all_of(name.begin() + static_cast<long>(head.size()), name.end() - static_cast<long>(suffix),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

namespace {

bool EndsWith(const std::string& name, const std::string& tail, bool ignoreCase) {
  if (name.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), name.end() - static_cast<long>(tail.size()), [ignoreCase](char a, char b) {
    return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                      : a == b;
  });
}

}  // namespace

// The head is cut from name itself, so IsTempName here really tests the random part and the
// suffix. A file set aside has a head ending in "-old-", which is not TempMarker, and is turned
// down.
bool IsTempNameUnder(const std::string& name, const std::string& stem, bool ignoreCase) {
  const size_t tail = TempRandomChars + std::strlen(TempSuffix);
  if (name.size() < stem.size() + std::strlen(TempMarker) + tail) return false;
  const std::string head = name.substr(0, name.size() - tail);
  if (!EndsWith(head, TempMarker, ignoreCase) || !IsTempName(name, head, ignoreCase)) return false;
  // The first part has the stem's own length, so EndsWith amounts to equality here, with case
  // ignored on request. The stem may hold separators, but one after it would mean a file in
  // another directory.
  return EndsWith(name.substr(0, stem.size()), stem, ignoreCase) &&
         head.find_first_of("/\\", stem.size()) == std::string::npos;
}

bool IsJournalName(const std::string& name, bool ignoreCase) {
  return EndsWith(name, JournalMarker, ignoreCase) ||
         EndsWith(name, std::string(JournalMarker) + UndoSuffix, ignoreCase);
}

void ReadInputExactly(InputFile& file, void* buffer, size_t len, uint64_t offset) {
  if (ReadInput(file, buffer, len, offset) != len)
    RuntimeError(ErrDiskRead, file.place,
                 "cannot read " + file.path + ": the file ends too soon (it is cut short or damaged)");
}

std::string ReadUpTo(InputFile& file, uint64_t limit) {
  // The smaller value is taken before the narrowing to size_t, so a huge file does not matter
  // under a small limit. The second resize drops the zero bytes that a short read left unfilled.
  std::string bytes(static_cast<size_t>(std::min(file.size, limit)), '\0');
  bytes.resize(ReadInput(file, bytes.data(), bytes.size(), 0));
  return bytes;
}

std::string RefusalWords(const std::string& path, Refusal why, CheckTime when, const std::string& owner,
                         const std::string& dir) {
  if (when == CheckTime::Save) {
    switch (why) {
      case Refusal::ReadOnly: return "cannot replace " + path + ": the file is read-only";
      case Refusal::NotYours: return "cannot replace " + path + ": you may not write to it (it belongs to " + owner + ")";
      case Refusal::Directory: return "cannot replace " + path + ": the directory " + dir + " is not writable";
    }
  }
  // At start nothing is being replaced yet: say why the file must be writable.
  constexpr const char* Needs = "but the editor stores its tables in its own file, so that file must be writable";
  switch (why) {
    case Refusal::ReadOnly: return path + " is read-only, " + Needs;
    case Refusal::NotYours: return path + " belongs to " + owner + " and you may not write to it, " + Needs;
    case Refusal::Directory:
      return "the directory " + dir + " is not writable, but the editor stores its tables in its own file " + path +
             " and replaces that file at every Save, so its directory must be writable";
  }
  return path;
}

namespace {

// Version 1 had three fields an entry (no seen and made).
constexpr char JournalHeader[] = "varnok commit 2";
constexpr char UndoHeader[] = "varnok revert 2";
constexpr char JournalHeader1[] = "varnok commit 1";
constexpr char UndoHeader1[] = "varnok revert 1";
static_assert(sizeof JournalHeader == sizeof UndoHeader);
constexpr size_t EntryFields = 5, EntryFields1 = 3;
constexpr char JournalEnd[] = "end";

}  // namespace

std::string JournalPath(const std::string& firstTarget) { return firstTarget + JournalMarker; }

// An id of "5:77" and a size of 120 give "5:77/120".
std::string FileMark(const FsStat& st) { return st.id.empty() ? std::string() : st.id + "/" + std::to_string(st.size); }

// Fields end with a NUL byte: a path holds any other byte.
std::string EncodeJournal(const std::vector<JournalEntry>& entries, bool forward) {
  // The array size counts the closing NUL, so the header ends like every other field.
  std::string out(forward ? JournalHeader : UndoHeader, sizeof JournalHeader);
  // The extra byte copied is the string's own terminator. An empty field therefore still leaves
  // one NUL, and the count per entry stays fixed.
  for (const JournalEntry& e : entries)
    for (const std::string* field : {&e.target, &e.temp, &e.backup, &e.seen, &e.made})
      out.append(field->c_str(), field->size() + 1);
  out.append(JournalEnd, sizeof JournalEnd);
  return out;
}

// Entries are appended to what the caller passes in, and neither output is touched when the result
// is false.
bool DecodeJournal(const std::string& content, std::vector<JournalEntry>& entries, bool& forward) {
  std::vector<std::string> fields;
  for (size_t at = 0; at < content.size();) {
    const size_t end = content.find('\0', at);
    // Bytes after the last NUL mean that the content stops in the middle of a field.
    if (end == std::string::npos) return false;
    fields.push_back(content.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() < 2 || fields.back() != JournalEnd) return false;
  const std::string& head = fields.front();
  const bool current = head == JournalHeader || head == UndoHeader;
  if (!current && head != JournalHeader1 && head != UndoHeader1) return false;
  const size_t per = current ? EntryFields : EntryFields1;
  // Header and end mark are not part of any entry: two current entries make 12 fields, and the 10
  // between divide by 5.
  if ((fields.size() - 2) % per != 0) return false;
  forward = head == JournalHeader || head == JournalHeader1;
  // Stops before the end mark: with those 12 fields i takes 1 and 6, and 11 fails the test.
  for (size_t i = 1; i + 1 < fields.size(); i += per) {
    JournalEntry e{fields[i], fields[i + 1], fields[i + 2], {}, {}, true};
    if (current) {
      e.seen = fields[i + 3];
      e.made = fields[i + 4];
    } else {
      e.known = false;
    }
    entries.push_back(std::move(e));
  }
  return true;
}

// Targets are left out. The backup may be empty, and an empty path is not passed on.
void AddJournalFiles(const std::string& content, std::vector<std::string>& files) {
  std::vector<JournalEntry> entries;
  bool forward = true;
  if (!DecodeJournal(content, entries, forward)) return;
  for (const JournalEntry& e : entries) {
    files.push_back(e.temp);
    if (!e.backup.empty()) files.push_back(e.backup);
  }
}

// The handle is overwritten, not closed, so one that is still open must be closed before this
// call.
void ResetReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place) {
  r.target = target;
  r.temp.clear();
  r.backup.clear();
  r.kind = kind;
  r.sync = sync;
  r.place = place;
  r.handle = -1;
  r.mode = 0;
  r.seen.clear();
}

// Takes the first free slot and does not look for r in the others.
void TrackReplacement(Replacement* r) {
  for (Replacement*& slot : Pending)
    if (!slot) {
      slot = r;
      return;
    }
  // More at once than any writer stages: a fault of the program, not of the files.
  RuntimeError(ErrGeneralFailure, r->place, "too many files are being replaced at once");
}

// Only the list entry goes; the temporary file and the handle are left as they are.
Replacement::~Replacement() { UntrackReplacement(this); }

std::string KeptCopyStem(const std::string& target) { return target + ".bak-"; }

// Goes through all slots, and does nothing for a replacement that is not listed, so a second call
// does no harm.
void UntrackReplacement(Replacement* r) {
  for (Replacement*& slot : Pending)
    if (slot == r) slot = nullptr;
}

// The slot is cleared before r is handed out, so a failure while r is being cleaned up cannot meet
// it again. The order is that of the slots, which may differ from the order of starting once a
// slot has been reused.
Replacement* TakePendingReplacement() {
  for (Replacement*& slot : Pending)
    if (slot) {
      Replacement* r = slot;
      slot = nullptr;
      return r;
    }
  return nullptr;
}
