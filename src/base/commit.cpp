// The replacement protocol, once for every platform: begin, commit, undo, finishing a
// journal, the sweep of leftovers, and the reports. The platform gives only primitives.
#include <algorithm>
#include <string>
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
// files, which their own next starts finish). A journal that cannot be read spares every
// file. Nothing here is reported.
template <typename Match>
void Sweep(FileSystem& fs, const std::string& target, Match match, RemoveWhat what) {
  const bool ignoreCase = fs.Semantics().ignoreCase;
  std::vector<std::string> names, candidates, journals;
  fs.List(target, names);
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
      if (!id.empty()) named.push_back(std::move(id));
    }
  }
  for (const std::string& name : candidates) fs.RemoveStale(fs.Beside(target, name), named, what);
}

void SweepNamed(FileSystem& fs, const std::string& target, const char* marker, RemoveWhat what) {
  const std::string head = fs.BaseName(target) + marker;
  const bool ignoreCase = fs.Semantics().ignoreCase;
  Sweep(fs, target, [&](const std::string& name) { return IsTempName(name, head, ignoreCase); }, what);
}

// Finishes (forward) or undoes the commit that a journal's content names; reports nothing.
// The caller removes the journal.
void ApplyJournal(FileSystem& fs, const std::string& content, bool forward, const char* place) {
  const FsSemantics how = fs.Semantics();
  std::vector<JournalEntry> entries;
  bool journalForward = true;
  if (!DecodeJournal(content, entries, journalForward)) return;
  forward = forward && journalForward;
  FsStat st;
  auto exists = [&](const std::string& path) { return fs.Stat(path, st, place) == 0; };
  for (const JournalEntry& e : entries) {
    if (forward) {
      if (!exists(e.temp)) continue;
      // As the commit does: where the old file steps aside, it does so first.
      if (how.asideVacates && !e.backup.empty() && !exists(e.backup) && exists(e.target))
        fs.Move(e.target, e.backup, false, place);
      fs.Move(e.temp, e.target, true, place);
    } else {
      // A backup that is the target itself (not yet replaced) leaves both names: removed below.
      if (!e.backup.empty() && exists(e.backup)) fs.Move(e.backup, e.target, true, place);
      fs.Remove(e.temp, RemoveWhat::Temp, place);
    }
  }
  for (const JournalEntry& e : entries) {
    if (!e.backup.empty()) fs.Remove(e.backup, RemoveWhat::Aside, place);
    fs.SyncFolder(e.target);
  }
}

// A journal left by a run that is not running (the caller holds the locks).
void FinishJournalFile(FileSystem& fs, const std::string& path, bool forward, const char* place) {
  std::string content;
  if (fs.ReadWhole(path, content, place) == 0) ApplyJournal(fs, content, forward, place);
  fs.Remove(path, RemoveWhat::Temp, place);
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

// Takes the commit's lock: the directories, and where the journal is the lock, the journal.
// A commit that an earlier run left half done (it is not running: its locks are gone) is
// finished or undone first.
void TakeCommitLock(FileSystem& fs, Journal& journal, const char* place, FsError& error) {
  error = 0;
  if (fs.Semantics().journalIsLock) {
    error = fs.TakeJournal(journal.path, journal.handle,
                           [&](const std::string& content) { ApplyJournal(fs, content, true, place); }, place);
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
  }

  {
    FolderLocks lock(fs, &target, 1);
    SweepNamed(fs, target, TempMarker, RemoveWhat::Temp);
  }
  const CreateFor use = kind == TargetKind::Document ? CreateFor::Document : CreateFor::ProgramCopy;
  FsError error = 0;
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    std::string name = target + TempMarker + fs.RandomLetters() + TempSuffix;
    FsHandle h = NoFsHandle;
    const CreateResult made = fs.CreateExclusive(name, use, h, error, place);
    if (made == CreateResult::Created) {
      r.temp = std::move(name);
      r.handle = h;
      TrackReplacement(&r);
      return;
    }
    if (made == CreateResult::Failed) break;
  }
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

// Every target keeps its old content under a second name until the last is in place, so
// that a failed move can be undone: where the old file steps aside, every one (and the new
// file moves into an empty place); where it takes a second name, all but the last (the
// last move replaces it as one step).
void CommitReplacements(FileSystem& fs, Replacement* const* list, size_t count) {
  if (count == 0) return;
  const FsSemantics how = fs.Semantics();
  Replacement& first = *list[0];
  std::string targets[MaxCommit];
  for (size_t i = 0; i < count && i < MaxCommit; ++i) targets[i] = list[i]->target;
  FolderLocks locks(fs, targets, std::min(count, MaxCommit));
  Journal journal{JournalPath(first.target)};
  FsError error = 0;
  TakeCommitLock(fs, journal, first.place, error);
  if (error) Fail(fs, error, true, first.place, "replace", first.target);

  std::vector<JournalEntry> entries;
  FsStat st;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    r.backup.clear();
    if ((i + 1 < count || how.asideVacates) && fs.Stat(r.target, st, r.place) == 0)
      r.backup = fs.Absolute(r.target + AsideMarker + fs.RandomLetters() + TempSuffix, r.place);
    entries.push_back({fs.Absolute(r.target, r.place), fs.Absolute(r.temp, r.place), r.backup});
  }
  const std::string content = EncodeJournal(entries, true);
  if (how.journalIsLock) {
    if ((error = fs.RewriteJournal(journal.handle, content)) != 0) {
      fs.DropJournal(journal.handle);
      Fail(fs, error, true, first.place, "replace", first.target);
    }
  } else if ((error = WriteJournalOnce(fs, journal.path, content, first.sync)) != 0) {
    Fail(fs, error, true, first.place, "replace", first.target);
  }
  if (!how.asideVacates) {
    for (size_t i = 0; i < count; ++i) {
      Replacement& r = *list[i];
      if (r.backup.empty()) continue;
      const AsideResult aside = fs.SetAside(r.target, r.backup, error, r.place);
      // A file system without a second name for a file: the Save goes on without the means
      // to undo this one.
      if (aside == AsideResult::NoSecondName) r.backup.clear();
      if (aside != AsideResult::Failed) continue;
      UndoCommit(fs, list, count, 0, journal, entries, r.sync);
      Fail(fs, error, true, r.place, "replace", r.target);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (how.closeBeforeMove) fs.Close(r.handle);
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
  // Every file is in place: the commit stands, whatever follows. A directory that cannot be
  // synced is said, not taken for a failed replacement.
  std::vector<std::string> notDurable;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.sync) continue;
    error = fs.SyncFolder(r.target);
    if (!error) continue;
    const std::string words = fs.Words(error), folder = fs.FolderOf(r.target, r.place);
    if (std::find(notDurable.begin(), notDurable.end(), folder) != notDurable.end()) continue;
    notDurable.push_back(folder);
    RuntimeWarning(ReplacedWords(list, count) + " replaced, but the directory " + folder +
                   " could not be made durable (" + words + "): a power cut now could bring back the previous files");
  }
  // A backup that could not go is removed by the next start: the journal sends it there, or
  // where old files step aside (a running program file), the sweep of those.
  bool kept = false;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.backup.empty()) {
      error = fs.Remove(r.backup, RemoveWhat::Aside, r.place);
      if (error && !fs.IsNotFound(error) && !how.asideVacates) kept = true;
    }
    r.backup.clear();
  }
  if (!kept) EndJournal(fs, journal);
}

void FinishInterruptedCommits(FileSystem& fs, const std::string* targets, size_t count, const std::string* stems,
                              size_t stemCount) {
  if (count == 0) return;
  constexpr const char* place = "LoadSettings";
  const FsSemantics how = fs.Semantics();
  FolderLocks locks(fs, targets, count);
  Journal journal{JournalPath(targets[0])};
  FsError error = 0;
  TakeCommitLock(fs, journal, place, error);
  if (how.journalIsLock && !error) fs.DropJournal(journal.handle);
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

void FinishReplacement(Replacement& r) { FinishReplacement(PlatformFiles(), r); }

void CommitReplacements(Replacement* const* list, size_t count) { CommitReplacements(PlatformFiles(), list, count); }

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
