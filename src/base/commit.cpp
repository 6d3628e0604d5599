// The replacement protocol, once for every platform: begin, commit, undo, finishing a
// journal, the sweep of leftovers, and the reports. The platform gives only primitives.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "base/file_system.h"
#include "base/files.h"
#include "base/files_common.h"
#include "base/runtime_error.h"

namespace {

[[noreturn]] void Fail(FileSystem& fs, FsError error, bool write, const char* place, const char* action,
                       const std::string& path) {
  RuntimeError(fs.DosCode(error, write), place, std::string("cannot ") + action + " " + path + ": " + fs.Words(error));
}

// Releases the locks at the end of the scope.
class FolderLocks {
 public:
  FolderLocks(FileSystem& fs, const std::string* paths, size_t count) : fs_(fs), token_(fs.LockFolders(paths, count)) {}
  ~FolderLocks() { fs_.Unlock(token_); }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  FileSystem& fs_;
  std::vector<FsHandle> token_;
};

// Removes what killed runs of this program left beside target: files whose names match,
// that no running editor holds and that no journal there names (commits of other program
// files, which their own next starts finish). A journal or a folder that cannot be read
// spares every file. Nothing here is reported.
template <typename Match>
void Sweep(FileSystem& fs, const std::string& target, Match match, RemoveWhat what) {
  const bool ignoreCase = fs.Semantics().ignoreCase;
  std::vector<std::string> names, candidates, journals;
  if (fs.List(target, names) != 0) return;
  for (const std::string& name : names) {
    if (IsJournalName(name, ignoreCase))
      journals.push_back(name);
    else if (match(name))
      candidates.push_back(name);
  }
  if (candidates.empty()) return;
  std::vector<std::string> named;
  for (const std::string& journal : journals) {
    std::string content;
    if (const FsError error = fs.ReadWhole(fs.Beside(target, journal), content, "RemoveFiles")) {
      if (fs.IsNotFound(error)) continue;  // finished meanwhile
      return;
    }
    std::vector<std::string> files;
    AddJournalFiles(content, files);
    for (const std::string& f : files) {
      std::string id = fs.Identity(f);
      if (id.empty()) return;  // a file that cannot be told apart is spared with the rest
      named.push_back(std::move(id));
    }
  }
  for (const std::string& name : candidates) fs.RemoveStale(fs.Beside(target, name), named, what);
}

void SweepNamed(FileSystem& fs, const std::string& target, const char* marker, RemoveWhat what) {
  const std::string head = fs.BaseName(target) + marker;
  const bool ignoreCase = fs.Semantics().ignoreCase;
  Sweep(fs, target, [&](const std::string& name) { return IsTempName(name, head, ignoreCase); }, what);
}

// name (in target's folder) is a kept copy's: the stem, then none of this layer's markers.
bool IsKeptCopyName(FileSystem& fs, const std::string& target, const std::string& name) {
  const std::string stem = fs.BaseName(KeptCopyStem(target));
  const bool ignoreCase = fs.Semantics().ignoreCase;
  auto same = [ignoreCase](char a, char b) {
    return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                      : a == b;
  };
  return name.size() > stem.size() && std::equal(stem.begin(), stem.end(), name.begin(), same) &&
         name.find(TempMarker, stem.size()) == std::string::npos && !IsJournalName(name, ignoreCase);
}

std::string Mark(const FsStat& st) { return FileMark(st); }

std::string Signature(const FsStat& st) { return Mark(st) + "/" + std::to_string(st.time); }

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  return stamp;
}

// Finishing a journal that a stopped run left. Every step is checked: the first that fails
// ends it with the report, and nothing is removed, so that a later start can finish it.
class Finisher {
 public:
  Finisher(FileSystem& fs, const std::string& journal, const char* place) : fs_(fs), journal_(journal), place_(place) {}

  [[noreturn]] void Stop(FsError error, const char* action, const std::string& path) {
    // A look or a read that fails is a read error; the rest write.
    const bool write = std::strcmp(action, "read") != 0 && std::strcmp(action, "look at") != 0;
    RuntimeError(fs_.DosCode(error, write), place_,
                 "cannot finish the replacement that a stopped run left (" + journal_ + "): cannot " + action + " " +
                     path + ": " + fs_.Words(error) + "; every file is kept, and the next start tries again");
  }

  // Whether something is at path (st tells what); a failure to look stops.
  bool Look(const std::string& path, FsStat& st) {
    const FsError error = fs_.Stat(path, st, place_);
    if (error == 0) return true;
    if (fs_.IsNotFound(error)) return false;
    Stop(error, "look at", path);
  }
  bool Exists(const std::string& path) {
    FsStat st;
    return Look(path, st);
  }
  void Move(const std::string& from, const std::string& to, bool replace) {
    if (const FsError error = fs_.Move(from, to, replace, place_)) Stop(error, "rename", from + " to " + to);
  }
  void Remove(const std::string& path, RemoveWhat what) {
    const FsError error = fs_.Remove(path, what, place_);
    if (error && !fs_.IsNotFound(error)) Stop(error, "remove", path);
  }
  void SyncFolder(const std::string& path) {
    if (const FsError error = fs_.SyncFolder(path)) Stop(error, "make durable the directory of", path);
  }

  // A file that another program (or another copy of the editor) put in the target's place
  // after the journal was written: it is kept under a copy's name before the target is
  // replaced, and the start says so.
  void KeepNewer(const std::string& target) {
    // A finish stopped after the copy took its name: that copy holds it already.
    FsStat now, other;
    std::vector<std::string> names;
    if (Look(target, now) && !now.id.empty() && fs_.List(target, names) == 0)
      for (const std::string& name : names)
        if (IsKeptCopyName(fs_, target, name) && Look(fs_.Beside(target, name), other) && Mark(other) == Mark(now))
          return;
    const std::string stem = KeptCopyStem(target) + TimeStamp();
    std::string copy = stem;
    for (int n = 2; Exists(copy); ++n) copy = stem + "-" + std::to_string(n);
    FsError error = 0;
    const AsideResult aside = fs_.SetAside(target, copy, error, place_);
    if (aside == AsideResult::Failed) Stop(error, "keep a copy of", target);
    if (aside == AsideResult::NoSecondName) Move(target, copy, true);  // the name is free
    SyncFolder(copy);
    notes_.push_back(target + " was written by another program after a replacement was cut short: kept as " + copy);
  }

  // The target is what the commit expects there: the old file, the new one, or none.
  bool Expected(const JournalEntry& e, const std::string& target) {
    FsStat st;
    if (!e.known || !Look(target, st)) return true;
    const std::string now = Mark(st);
    return now == e.seen || (!e.made.empty() && now == e.made);
  }

  // Finishes (forward) or undoes the commit that the entries name.
  void Apply(const std::vector<JournalEntry>& entries, bool forward) {
    const FsSemantics how = fs_.Semantics();
    for (const JournalEntry& e : entries) {
      if (forward) {
        if (!Exists(e.temp)) continue;  // in place already
        if (!Expected(e, e.target)) KeepNewer(e.target);
        // As the commit does: where the old file steps aside, it does so first.
        if (how.asideVacates && !e.backup.empty() && !Exists(e.backup) && Exists(e.target))
          Move(e.target, e.backup, false);
        Move(e.temp, e.target, true);
      } else {
        // A backup that is the target itself (not yet replaced) leaves both names: removed below.
        if (!e.backup.empty() && Exists(e.backup)) {
          if (!Expected(e, e.target)) KeepNewer(e.target);
          Move(e.backup, e.target, true);
        }
        Remove(e.temp, RemoveWhat::Temp);
      }
    }
    for (const JournalEntry& e : entries) SyncFolder(e.target);
    for (const JournalEntry& e : entries)
      if (!e.backup.empty()) Remove(e.backup, RemoveWhat::Aside);
  }

  void Say() {
    for (const std::string& note : notes_) RuntimeWarning(note);
  }

 private:
  FileSystem& fs_;
  std::string journal_;
  const char* place_;
  std::vector<std::string> notes_;
};

// Applies a journal's content (forward unless it says the commit was being undone); a
// journal cut short names nothing (its commit never began).
void ApplyJournal(FileSystem& fs, const std::string& journal, const std::string& content, bool forward,
                  const char* place) {
  std::vector<JournalEntry> entries;
  bool journalForward = true;
  if (!DecodeJournal(content, entries, journalForward)) return;
  Finisher finish(fs, journal, place);
  finish.Apply(entries, forward && journalForward);
  finish.Say();
}

// A journal left by a run that is not running (the caller holds the locks): applied, and
// removed only once every step it names is done and durable. One that cannot be read stops.
void FinishJournalFile(FileSystem& fs, const std::string& path, bool forward, const char* place) {
  std::string content;
  if (const FsError error = fs.ReadWhole(path, content, place)) {
    if (fs.IsNotFound(error)) return;
    Finisher(fs, path, place).Stop(error, "read", path);
  }
  ApplyJournal(fs, path, content, forward, place);
  Finisher(fs, path, place).Remove(path, RemoveWhat::Temp);
  // A journal that a power cut brings back names files already in place: finishing it again
  // changes nothing.
  fs.SyncFolder(path);
}

// The journal of a commit that was being undone.
bool IsUndoJournal(const std::string& path) {
  const size_t n = std::strlen(UndoSuffix);
  return path.size() > n && path.compare(path.size() - n, n, UndoSuffix) == 0;
}

// The journal of a commit under way: a file written once, or the held lock written over.
struct Journal {
  std::string path;
  FsHandle handle = NoFsHandle;
};

FsError WriteAll(FileSystem& fs, FsHandle handle, const std::string& content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    size_t written = 0;
    if (const FsError error = fs.Write(handle, p, left, written)) return error;
    if (written == 0) return fs.DiskFull();
    p += written;
    left -= written;
  }
  return 0;
}

FsError WriteJournalOnce(FileSystem& fs, const std::string& path, const std::string& content, bool sync) {
  FsHandle h = NoFsHandle;
  FsError error = 0;
  if (fs.CreateExclusive(path, CreateFor::Journal, h, error, "SaveSettings") != CreateResult::Created)
    return error ? error : fs.DiskFull();
  error = WriteAll(fs, h, content);
  if (!error && sync) error = fs.Sync(h);
  fs.Close(h);
  if (!error && sync) error = fs.SyncFolder(path);
  if (error) fs.Remove(path, RemoveWhat::Temp, "SaveSettings");
  return error;
}

void EndJournal(FileSystem& fs, Journal& journal) {
  if (fs.Semantics().journalIsLock)
    fs.DropJournal(journal.handle);
  else
    fs.Remove(journal.path, RemoveWhat::Temp, "SaveSettings");
}

// Puts back what the commit replaced before entry failed, newest first, and removes every
// backup; reports nothing.
void UndoCommit(FileSystem& fs, Replacement* const* list, size_t count, size_t failed, Journal& journal,
                const std::vector<JournalEntry>& entries, bool sync) {
  const FsSemantics how = fs.Semantics();
  // From here a killed run is undone at the next start, not finished.
  if (how.journalIsLock) {
    fs.RewriteJournal(journal.handle, EncodeJournal(entries, false));
  } else {
    const std::string undo = journal.path + UndoSuffix;
    if (fs.Move(journal.path, undo, true, "SaveSettings") != 0) fs.Remove(journal.path, RemoveWhat::Temp, "SaveSettings");
    journal.path = undo;
    if (sync) fs.SyncFolder(undo);
  }
  for (size_t i = failed; i-- > 0;) {
    Replacement& r = *list[i];
    if (!r.backup.empty()) fs.Move(r.backup, r.target, true, r.place);
    if (r.sync) fs.SyncFolder(r.target);
  }
  for (size_t i = 0; i < count; ++i) {
    if (!list[i]->backup.empty()) fs.Remove(list[i]->backup, RemoveWhat::Aside, list[i]->place);
    list[i]->backup.clear();
  }
  EndJournal(fs, journal);
}

// "a, b and c are" / "a is": the targets of a commit.
std::string ReplacedWords(Replacement* const* list, size_t count) {
  std::string words;
  for (size_t i = 0; i < count; ++i) words += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + list[i]->target;
  return words + (count == 1 ? " is" : " are");
}

// Where the journal is the lock: takes it. One that a killed run left (no one holds it) is
// finished or undone first, and then held as this commit's own; while a commit under way
// holds one, it is tried again: another editor's commit is done within moments.
FsError TakeJournalLock(FileSystem& fs, Journal& journal, const char* place) {
  constexpr int HeldTries = 250;
  constexpr auto HeldPause = std::chrono::milliseconds(20);
  for (int attempt = 0;; ++attempt) {
    std::string left;
    FsError error = 0;
    switch (fs.TakeJournal(journal.path, journal.handle, left, error, place)) {
      case JournalTry::Taken: return 0;
      case JournalTry::Failed: return error;  // one that cannot be read through stays for a later start
      case JournalTry::Left:
        try {
          ApplyJournal(fs, journal.path, left, true, place);
        } catch (...) {
          fs.Close(journal.handle);  // a report thrown meanwhile leaves it for the next start
          throw;
        }
        return 0;
      case JournalTry::Held:
        if (attempt >= HeldTries) return error;
        std::this_thread::sleep_for(HeldPause);
        continue;
    }
  }
}

// Takes the commit's lock: the directories, and where the journal is the lock, the journal.
// A commit that an earlier run left half done (it is not running: its locks are gone) is
// finished or undone first; one that cannot be finished stops with the report.
void TakeCommitLock(FileSystem& fs, Journal& journal, const char* place, FsError& error) {
  error = 0;
  if (fs.Semantics().journalIsLock) {
    error = TakeJournalLock(fs, journal, place);
    return;
  }
  FinishJournalFile(fs, journal.path + UndoSuffix, false, place);
  FinishJournalFile(fs, journal.path, true, place);
}

}  // namespace

void BeginReplacement(FileSystem& fs, Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place) {
  ResetReplacement(r, target, kind, sync, place);
  fs.Prepare();
  FsStat st;
  if (const FsError error = fs.Stat(target, st, place)) {
    if (!fs.IsNotFound(error) || kind == TargetKind::ProgramFile) Fail(fs, error, false, place, "replace", target);
  } else {
    // A link in a document's place is replaced, never followed; the program file is a file.
    const bool replaceableLink = kind == TargetKind::Document && st.kind == PathKind::Link;
    if (st.kind == PathKind::Directory) RuntimeError(ErrAccessDenied, place, "cannot replace " + target + ": it is a directory");
    if (st.kind != PathKind::Regular && !replaceableLink)
      RuntimeError(ErrAccessDenied, place, "cannot replace " + target + ": it is not a regular file");
    if (kind == TargetKind::ProgramFile) {
      r.mode = st.mode;
      r.owner = st.owner;
      r.group = st.group;
    }
    r.seen = Signature(st);
  }

  {
    FolderLocks lock(fs, &target, 1);
    SweepNamed(fs, target, TempMarker, RemoveWhat::Temp);
  }
  const CreateFor use = kind == TargetKind::Document ? CreateFor::Document : CreateFor::ProgramCopy;
  FsError error = 0;
  TrackReplacement(&r);  // before the file exists: a report from here on removes it
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    std::string name = target + TempMarker + fs.RandomLetters() + TempSuffix;
    FsHandle h = NoFsHandle;
    const CreateResult made = fs.CreateExclusive(name, use, h, error, place);
    if (made == CreateResult::Created) {
      r.temp = std::move(name);
      r.handle = h;
      return;
    }
    if (made == CreateResult::Failed) break;
  }
  UntrackReplacement(&r);
  Fail(fs, error, true, place, "create a new file in the directory", fs.FolderOf(target, place));
}

void WriteReplacement(FileSystem& fs, Replacement& r, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    size_t written = 0;
    if (const FsError error = fs.Write(r.handle, p, len, written)) Fail(fs, error, true, r.place, "write", r.target);
    // A short write is retried: the next call names the cause, or stores the rest.
    if (written == 0) RuntimeError(ErrDiskWrite, r.place, "cannot write " + r.target + ": the disk is full");
    p += written;
    len -= written;
  }
}

void SetReplacementAttributes(FileSystem& fs, Replacement& r, int attributes) { fs.SetMarks(r, attributes); }

void FinishReplacement(FileSystem& fs, Replacement& r) {
  if (r.kind == TargetKind::ProgramFile) {
    const char* action = "";
    if (const FsError error = fs.KeepOwnership(r, action)) Fail(fs, error, true, r.place, action, r.target);
  }
  if (r.sync)
    if (const FsError error = fs.Sync(r.handle)) Fail(fs, error, true, r.place, "write", r.target);
  fs.KeepMarks(r);
  // The handle stays open until the commit: it holds the file against another editor's sweep.
}

namespace {

// The journal lock goes with a commit that ends before its first move.
void ReleaseJournalLock(FileSystem& fs, Journal& journal) {
  if (fs.Semantics().journalIsLock) fs.DropJournal(journal.handle);
}

// What the journal names for each target: the new file, the old one's second name, and
// both files' marks. A target that is no longer what this run read (another program wrote
// it, another copy saved) is not replaced: false with changed naming it.
bool PlanCommit(FileSystem& fs, Replacement* const* list, size_t count, Journal& journal,
                std::vector<JournalEntry>& entries, std::string& changed) {
  const FsSemantics how = fs.Semantics();
  const Replacement& first = *list[0];
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    r.backup.clear();
    FsStat st, made;
    const FsError looked = fs.Stat(r.target, st, r.place);
    if (looked && !fs.IsNotFound(looked)) {
      ReleaseJournalLock(fs, journal);
      Fail(fs, looked, false, first.place, "replace", r.target);
    }
    if ((looked ? std::string() : Signature(st)) != r.seen) {
      ReleaseJournalLock(fs, journal);
      changed = r.target;
      return false;
    }
    if (const FsError error = fs.Stat(r.temp, made, r.place)) {
      ReleaseJournalLock(fs, journal);
      Fail(fs, error, false, first.place, "replace", r.target);
    }
    if ((i + 1 < count || how.asideVacates) && !looked)
      r.backup = fs.Absolute(r.target + AsideMarker + fs.RandomLetters() + TempSuffix, r.place);
    entries.push_back({fs.Absolute(r.target, r.place), fs.Absolute(r.temp, r.place), r.backup,
                       looked ? std::string() : Mark(st), Mark(made)});
  }
  return true;
}

void WriteCommitJournal(FileSystem& fs, Journal& journal, const std::vector<JournalEntry>& entries,
                        const Replacement& first) {
  const std::string content = EncodeJournal(entries, true);
  FsError error = 0;
  if (fs.Semantics().journalIsLock) {
    if ((error = fs.RewriteJournal(journal.handle, content)) != 0) {
      fs.DropJournal(journal.handle);
      Fail(fs, error, true, first.place, "replace", first.target);
    }
  } else if ((error = WriteJournalOnce(fs, journal.path, content, first.sync)) != 0) {
    Fail(fs, error, true, first.place, "replace", first.target);
  }
}

// Where the old file takes a second name: each that has one planned takes it now.
void NameOldFiles(FileSystem& fs, Replacement* const* list, size_t count, Journal& journal,
                  const std::vector<JournalEntry>& entries) {
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (r.backup.empty()) continue;
    FsError error = 0;
    const AsideResult aside = fs.SetAside(r.target, r.backup, error, r.place);
    // A file system without a second name for a file: the Save goes on without the means
    // to undo this one.
    if (aside == AsideResult::NoSecondName) r.backup.clear();
    if (aside != AsideResult::Failed) continue;
    UndoCommit(fs, list, count, 0, journal, entries, r.sync);
    Fail(fs, error, true, r.place, "replace", r.target);
  }
}

// Each new file into its target's place (the old one stepping aside first where it must);
// a failed move undoes the commit.
void MoveNewFilesIn(FileSystem& fs, Replacement* const* list, size_t count, Journal& journal,
                    const std::vector<JournalEntry>& entries) {
  const FsSemantics how = fs.Semantics();
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (how.closeBeforeMove) fs.Close(r.handle);
    FsError error = 0;
    bool aside = true;
    if (how.asideVacates && !r.backup.empty()) aside = fs.SetAside(r.target, r.backup, error, r.place) == AsideResult::Done;
    if (aside) error = fs.Move(r.temp, r.target, true, r.place);
    if (!aside || error) {
      // This one's own old file first: it goes back to its name.
      if (how.asideVacates && aside && !r.backup.empty()) fs.Move(r.backup, r.target, false, r.place);
      UndoCommit(fs, list, count, i, journal, entries, r.sync);
      Fail(fs, error, true, r.place, "replace", r.target);
    }
    UntrackReplacement(&r);
    r.temp.clear();
    fs.Close(r.handle);
  }
}

// A directory that cannot be synced is said, not taken for a failed replacement.
void SyncCommitFolders(FileSystem& fs, Replacement* const* list, size_t count) {
  std::vector<std::string> notDurable;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.sync) continue;
    const FsError error = fs.SyncFolder(r.target);
    if (!error) continue;
    const std::string words = fs.Words(error), folder = fs.FolderOf(r.target, r.place);
    if (std::find(notDurable.begin(), notDurable.end(), folder) != notDurable.end()) continue;
    notDurable.push_back(folder);
    RuntimeWarning(ReplacedWords(list, count) + " replaced, but the directory " + folder +
                   " could not be made durable (" + words + "): a power cut now could bring back the previous files");
  }
}

// Removes the old files' second names; true when one could not go and the journal must
// stay to send the next start there (where old files step aside, the sweep of those does).
bool RemoveOldFiles(FileSystem& fs, Replacement* const* list, size_t count) {
  const bool asideVacates = fs.Semantics().asideVacates;
  bool kept = false;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.backup.empty()) {
      const FsError error = fs.Remove(r.backup, RemoveWhat::Aside, r.place);
      if (error && !fs.IsNotFound(error) && !asideVacates) kept = true;
    }
    r.backup.clear();
  }
  return kept;
}

}  // namespace

// Every target keeps its old content under a second name until the last is in place, so
// that a failed move can be undone: where the old file steps aside, every one (and the new
// file moves into an empty place); where it takes a second name, all but the last (the
// last move replaces it as one step).
bool TryCommitReplacements(FileSystem& fs, Replacement* const* list, size_t count, std::string& changed) {
  changed.clear();
  if (count == 0) return true;
  Replacement& first = *list[0];
  std::vector<std::string> targets;
  for (size_t i = 0; i < count; ++i) targets.push_back(list[i]->target);
  FolderLocks locks(fs, targets.data(), targets.size());
  Journal journal{JournalPath(first.target)};
  FsError error = 0;
  TakeCommitLock(fs, journal, first.place, error);
  if (error) Fail(fs, error, true, first.place, "replace", first.target);
  // From here no other run of this editor replaces these files until the commit ends.
  std::vector<JournalEntry> entries;
  if (!PlanCommit(fs, list, count, journal, entries, changed)) return false;
  WriteCommitJournal(fs, journal, entries, first);
  if (!fs.Semantics().asideVacates) NameOldFiles(fs, list, count, journal, entries);
  MoveNewFilesIn(fs, list, count, journal, entries);
  // Every file is in place: the commit stands, whatever follows.
  SyncCommitFolders(fs, list, count);
  if (!RemoveOldFiles(fs, list, count)) EndJournal(fs, journal);
  return true;
}

void CommitReplacements(FileSystem& fs, Replacement* const* list, size_t count) {
  std::string changed;
  if (!TryCommitReplacements(fs, list, count, changed)) ChangedWhileRead(changed, list[0]->place);
}

void FinishInterruptedCommits(FileSystem& fs, const std::string* targets, size_t count, const std::string* stems,
                              size_t stemCount) {
  if (count == 0) return;
  constexpr const char* place = "LoadSettings";
  const FsSemantics how = fs.Semantics();
  // Every journal in the targets' folders, whichever command left it, and the folders that
  // their commits touch: all locked before any is finished.
  auto journals = [&] {
    std::vector<std::string> found, folders;
    for (size_t i = 0; i < count; ++i) {
      const std::string folder = fs.Beside(targets[i], "");  // as named: no look at the disk
      if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
      folders.push_back(folder);
      std::vector<std::string> names;
      if (const FsError error = fs.List(targets[i], names)) {
        const std::string shown = fs.FolderOf(targets[i], place);
        Finisher(fs, shown, place).Stop(error, "list the directory", shown);
      }
      for (const std::string& name : names)
        if (IsJournalName(name, how.ignoreCase)) found.push_back(fs.Beside(targets[i], name));
    }
    // Undone before finished: a commit being undone left its journal under the longer name.
    std::stable_partition(found.begin(), found.end(), IsUndoJournal);
    return found;
  };
  std::vector<std::string> lockPaths(targets, targets + count);
  for (const std::string& path : journals()) {
    std::string content;
    std::vector<JournalEntry> entries;
    bool forward = true;
    if (fs.ReadWhole(path, content, place) == 0 && DecodeJournal(content, entries, forward))
      for (const JournalEntry& e : entries) lockPaths.push_back(e.target);
  }
  FolderLocks locks(fs, lockPaths.data(), lockPaths.size());
  std::vector<std::string> left = journals();
  if (how.journalIsLock) {
    // The own journal's name too: taking it waits for a commit of this program under way.
    // Where no commit can be under way (a folder that takes no new file), it cannot be taken
    // either: only a journal that is there must be.
    const std::string own = JournalPath(targets[0]);
    const bool ownLeft =
        std::any_of(left.begin(), left.end(), [&](const std::string& p) { return fs.Identity(p) == fs.Identity(own); });
    if (!ownLeft) left.push_back(own);
    for (const std::string& path : left) {
      Journal journal{path};
      FsError error = 0;
      TakeCommitLock(fs, journal, place, error);
      if (error && (ownLeft || path != own)) Finisher(fs, path, place).Stop(error, "finish", path);
      fs.DropJournal(journal.handle);
    }
  } else {
    for (const std::string& path : left) FinishJournalFile(fs, path, !IsUndoJournal(path), place);
  }
  for (size_t i = 0; i < count; ++i) {
    SweepNamed(fs, targets[i], TempMarker, RemoveWhat::Temp);
    // Old files set aside that could not go at once (a program file still running).
    if (how.asideVacates) SweepNamed(fs, targets[i], AsideMarker, RemoveWhat::Aside);
  }
  // A stem's directory is one of the targets' (a copy lies beside its original).
  for (size_t i = 0; i < stemCount; ++i) {
    const std::string stem = fs.BaseName(stems[i]);
    Sweep(fs, stems[i], [&](const std::string& name) { return IsTempNameUnder(name, stem, how.ignoreCase); },
          RemoveWhat::Temp);
  }
}

void BeginReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync, const char* place) {
  BeginReplacement(PlatformFiles(), r, target, kind, sync, place);
}

void WriteReplacement(Replacement& r, const void* data, size_t len) { WriteReplacement(PlatformFiles(), r, data, len); }

void SetReplacementAttributes(Replacement& r, int attributes) {
  SetReplacementAttributes(PlatformFiles(), r, attributes);
}

void CopyIntoReplacement(InputFile& in, Replacement& r, uint64_t offset, uint64_t len) {
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(len, 65536)));
  while (len > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(len, buffer.size()));
    ReadInputExactly(in, buffer.data(), chunk, offset);
    WriteReplacement(r, buffer.data(), chunk);
    offset += chunk;
    len -= chunk;
  }
}

void FinishReplacement(Replacement& r) { FinishReplacement(PlatformFiles(), r); }

void CommitReplacements(Replacement* const* list, size_t count) { CommitReplacements(PlatformFiles(), list, count); }

bool TryCommitReplacements(Replacement* const* list, size_t count, std::string& changed) {
  return TryCommitReplacements(PlatformFiles(), list, count, changed);
}

void CommitReplacement(Replacement& r) {
  Replacement* list[] = {&r};
  CommitReplacements(list, 1);
}

void DiscardReplacements() {
  FileSystem& fs = PlatformFiles();
  while (Replacement* r = TakePendingReplacement()) {
    fs.Close(r->handle);
    if (!r->temp.empty()) fs.Remove(r->temp, RemoveWhat::Temp, r->place);
    r->temp.clear();
  }
}

namespace {
// A runtime error report leaves no temporary file of a replacement under way behind.
[[maybe_unused]] const bool DiscardedAtReport = (SetBeforeReport(&DiscardReplacements), true);
}  // namespace

void FinishInterruptedCommits(const std::string* targets, size_t count, const std::string* stems, size_t stemCount) {
  FinishInterruptedCommits(PlatformFiles(), targets, count, stems, stemCount);
}

std::string FileSignature(const std::string& path, const char* place) {
  FileSystem& fs = PlatformFiles();
  FsStat st;
  if (const FsError error = fs.Stat(path, st, place)) {
    if (fs.IsNotFound(error)) return "";
    Fail(fs, error, false, place, "look at", path);
  }
  return Signature(st);
}

void ChangedWhileRead(const std::string& path, const char* place) {
  RuntimeError(ErrChangedWhileRead, place,
               path + " changed while it was read; nothing was written. Try again once the other program has saved it.");
}

std::vector<std::string> NamesBeside(const std::string& path, const char* place) {
  FileSystem& fs = PlatformFiles();
  std::vector<std::string> names;
  if (const FsError error = fs.List(path, names)) Fail(fs, error, false, place, "list the directory", fs.FolderOf(path, place));
  return names;
}

std::string KeptCopyName(const std::string& target, const char* place) {
  const std::string first = KeptCopyStem(target) + TimeStamp();
  std::string name = first;
  for (int n = 2; KindOfPath(name, place) != PathKind::Missing; ++n) name = first + "-" + std::to_string(n);
  return name;
}

std::vector<std::string> KeptCopiesOf(const std::string& target, const char* place) {
  FileSystem& fs = PlatformFiles();
  std::vector<std::string> copies;
  for (const std::string& name : NamesBeside(target, place)) {
    const std::string path = fs.Beside(target, name);
    if (IsKeptCopyName(fs, target, name) && KindOfPath(path, place) == PathKind::Regular) copies.push_back(path);
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}
