// The primitives that the replacement protocol (commit.cpp) asks of a platform's file layer,
// and the protocol's entry points over any such layer. The platform files (files_posix.cpp,
// files_windows.cpp) supply the primitives and nothing of the protocol; a test layer can wrap
// them to fail or stop at any call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"

// 0: the call succeeded; otherwise the system's own error code (errno, GetLastError).
using FsError = unsigned long;
using FsHandle = intptr_t;
constexpr FsHandle NoFsHandle = -1;

// How a platform's files behave where the protocol must do one thing or another.
struct FsSemantics {
  // Setting the old file aside renames it out of its place (a running program file takes no
  // replacement, but a rename), instead of giving it a second name: every old file steps
  // aside, and a failed move puts it back.
  bool asideVacates = false;
  // An open file cannot be moved: a new file's handle is closed before its move.
  bool closeBeforeMove = false;
  // The journal, created with no sharing and held open for the commit, is the commit's lock;
  // it is written over in place and goes when closed. Otherwise directory locks keep commits
  // apart, and the journal is written once and renamed to be undone.
  bool journalIsLock = false;
  // File names compare without case.
  bool ignoreCase = false;
};

struct FsStat {
  PathKind kind = PathKind::Missing;
  uint32_t mode = 0;  // POSIX permission bits, or the Windows marks
  uint32_t owner = 0;
  uint32_t group = 0;
  // Which file it is, as this system tells files apart (empty where it cannot say), its
  // size, and when it was last written (in the system's own units).
  std::string id;
  uint64_t size = 0;
  uint64_t time = 0;
};

// What an exclusive create is for: the new file's initial permissions.
enum class CreateFor { Document, ProgramCopy, Journal };
enum class CreateResult { Created, NameTaken, Failed };
enum class AsideResult { Done, NoSecondName, Failed };
// What one try to take the journal found: it is taken; a killed run left one (no one holds
// it); a run under way holds it (or is just removing it); or another failure.
enum class JournalTry { Taken, Left, Held, Failed };
// A leftover of a commit (an old file set aside) or a temporary file.
enum class RemoveWhat { Temp, Aside };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FsSemantics Semantics() const = 0;

  // Error codes in the report's terms.
  virtual std::string Words(FsError error) const = 0;
  virtual int DosCode(FsError error, bool write) const = 0;
  virtual bool IsNotFound(FsError error) const = 0;
  virtual FsError DiskFull() const = 0;

  // Names; none of these touch a file.
  virtual std::string Absolute(const std::string& path, const char* place) = 0;
  virtual std::string FolderOf(const std::string& path, const char* place) = 0;  // absolute
  virtual std::string BaseName(const std::string& path) = 0;
  virtual std::string Beside(const std::string& target, const std::string& name) = 0;
  virtual std::string RandomLetters() = 0;

  // Before a replacement begins (nothing on most systems).
  virtual void Prepare() {}
  // What is at path, not following a link; nothing there is an error that IsNotFound takes.
  virtual FsError Stat(const std::string& path, FsStat& st, const char* place) = 0;
  virtual CreateResult CreateExclusive(const std::string& path, CreateFor use, FsHandle& handle, FsError& error,
                                       const char* place) = 0;
  // Some bytes; 0 with 0 written means the disk took none.
  virtual FsError Write(FsHandle handle, const void* data, size_t len, size_t& written) = 0;
  virtual FsError Sync(FsHandle handle) = 0;
  // Makes durable the names in the directory that holds path.
  virtual FsError SyncFolder(const std::string& path) = 0;
  virtual void Close(FsHandle& handle) = 0;
  // The DOS attribute word on a new file, and what the file must keep before its sync and
  // after it (the old program file's owner and permissions; marks the writes changed).
  virtual void SetMarks(Replacement& r, int attributes) = 0;
  virtual FsError KeepOwnership(Replacement& r, const char*& action) = 0;
  virtual void KeepMarks(Replacement& r) = 0;

  virtual AsideResult SetAside(const std::string& target, const std::string& backup, FsError& error,
                               const char* place) = 0;
  // replace=false: the move fails where to exists.
  virtual FsError Move(const std::string& from, const std::string& to, bool replace, const char* place) = 0;
  virtual FsError Remove(const std::string& path, RemoveWhat what, const char* place) = 0;
  virtual FsError ReadWhole(const std::string& path, std::string& content, const char* place) = 0;

  // Locks the directories of paths (no-op where the journal is the lock), each once, in
  // one order for every run; the token is for Unlock.
  virtual std::vector<FsHandle> LockFolders(const std::string* paths, size_t count) = 0;
  virtual void Unlock(std::vector<FsHandle>& token) = 0;
  // Where the journal is the lock: one try to create it, held. Taken: handle is the new
  // journal. Left: handle holds the one a killed run left, whose content is in left (the
  // protocol finishes it and drops it). Held: error is what the system said. Failed: error.
  virtual JournalTry TakeJournal(const std::string& path, FsHandle& handle, std::string& left, FsError& error,
                                 const char* place) = 0;
  virtual FsError RewriteJournal(FsHandle handle, const std::string& content) = 0;
  // Closes a journal taken so, removing it.
  virtual void DropJournal(FsHandle& handle) = 0;

  // The names of the entries in the directory that holds target.
  virtual FsError List(const std::string& target, std::vector<std::string>& names) = 0;
  // What the sweep compares: the file that path names, as this system tells files apart;
  // empty when there is none.
  virtual std::string Identity(const std::string& path) = 0;
  // Removes the leftover at path if no running editor holds it, it belongs to this user,
  // and it is none of the files named (identities); reports nothing.
  virtual void RemoveStale(const std::string& path, const std::vector<std::string>& named, RemoveWhat what) = 0;
};

// The running platform's layer.
FileSystem& PlatformFiles();

// The protocol of files.h over a given layer.
void BeginReplacement(FileSystem& fs, Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place);
void WriteReplacement(FileSystem& fs, Replacement& r, const void* data, size_t len);
void SetReplacementAttributes(FileSystem& fs, Replacement& r, int attributes);
void FinishReplacement(FileSystem& fs, Replacement& r);
void CommitReplacements(FileSystem& fs, Replacement* const* list, size_t count);
bool TryCommitReplacements(FileSystem& fs, Replacement* const* list, size_t count, std::string& changed);
void FinishInterruptedCommits(FileSystem& fs, const std::string* targets, size_t count, const std::string* stems,
                              size_t stemCount);
