// The file layer on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/files.h"
#include "base/files_common.h"
#include "base/runtime_error.h"

namespace {

constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomLetters() {
  uint8_t bytes[TempRandomChars];
  // getentropy: the browser's C library declares getrandom but does not have it.
  if (getentropy(bytes, sizeof bytes) != 0) {
    // No entropy source: the exclusive create still keeps the name ours.
    uint64_t seed = static_cast<uint64_t>(std::time(nullptr)) ^
                    static_cast<uint64_t>(getpid()) * 2654435761u ^
                    static_cast<uint64_t>(clock());
    for (uint8_t& b : bytes) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<uint8_t>(seed >> 33);
    }
  }
  return TempLetters(bytes);
}

// Removes what a killed run of this program left beside target: regular files of the
// temporary naming that belong to this user and that no running editor holds (a live
// temporary file is locked by its writer). Nothing here is reported.
void RemoveStaleTemps(const std::string& target) {
  const std::string dir = DirectoryOf(target), base = BaseName(target);
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* listing = fdopendir(dirFd);
  if (!listing) {
    close(dirFd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (!IsTempName(entry->d_name, base + TempMarker, false)) continue;
    const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        held.st_uid == geteuid() && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      unlinkat(dirFd, entry->d_name, 0);
    close(fd);
  }
  closedir(listing);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The DOS attribute word on an open file: read-only clears every write bit; any other value
// gives back the write permission of a new file (0666 less the umask). Hidden and system
// have no form here.
void ApplyAttributes(int fd, int attributes) {
  struct stat st;
  if (attributes & AttrReadOnly) {
    if (fstat(fd, &st) == 0) (void)fchmod(fd, st.st_mode & 07777 & ~WriteBits);
  } else {
    (void)fchmod(fd, 0666 & ~CurrentUmask());
  }
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Linux closes the descriptor even when close reports EINTR.
int CloseFile(int fd) { return close(fd) == 0 || errno == EINTR ? 0 : -1; }

// Locks a new temporary file for as long as it is open. False when another editor's sweep
// found it unlocked in between: that sweep holds it or has removed it. A file system
// without locks leaves it unheld.
bool HeldAndNamed(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  struct stat st;
  return fstat(fd, &st) != 0 || st.st_nlink > 0;
}

[[noreturn]] void NotRegular(const Replacement& r, const struct stat& st) {
  RuntimeError(ErrAccessDenied, r.place,
               "cannot replace " + r.target + ": " +
                   (S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file"));
}

std::string OwnerName(uid_t uid) {
  return uid == 0 ? "root" : "user " + std::to_string(uid);
}

}  // namespace

bool TryOpenInput(InputFile& file, const std::string& path, const char* place) {
  file.path = path;
  file.place = place;
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) RuntimeErrorFromErrno(place, "open", path);
  file.handle = fd;
  file.size = static_cast<uint64_t>(st.st_size);
  return true;
}

void OpenInput(InputFile& file, const std::string& path, const char* place) {
  if (!TryOpenInput(file, path, place)) RuntimeErrorFromErrno(place, "open", path);
}

size_t ReadInput(InputFile& file, void* buffer, size_t len, uint64_t offset) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < len) {
    const ssize_t n = pread(static_cast<int>(file.handle), p + done, len - done,
                            static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RuntimeErrorFromErrno(file.place, "read", file.path);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void InputFile::CloseInputHandle(intptr_t& handle) {
  if (handle >= 0) CloseFile(static_cast<int>(handle));
  handle = -1;
}

void CloseInput(InputFile& file) { InputFile::CloseInputHandle(file.handle); }

void BeginReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place) {
  ResetReplacement(r, target, kind, sync, place);
  // Beyond a file size limit a write must fail with its error, not end the process with
  // the temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);

  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    const bool replaceableLink = kind == TargetKind::Document && S_ISLNK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !replaceableLink) NotRegular(r, st);
    if (kind == TargetKind::ProgramFile) {
      r.mode = st.st_mode & 07777;
      r.owner = st.st_uid;
      r.group = st.st_gid;
    }
  } else if (errno != ENOENT || kind == TargetKind::ProgramFile) {
    RuntimeErrorFromErrno(place, "replace", target);
  }

  RemoveStaleTemps(target);
  // A document is born with a new file's permissions; a program copy gets the old file's
  // permissions once it is whole.
  const mode_t createMode = kind == TargetKind::Document ? 0666 : 0600;
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    std::string name = target + TempMarker + RandomLetters() + TempSuffix;
    const int fd = OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                createMode);
    if (fd >= 0 && !HeldAndNamed(fd)) {
      // Another editor's sweep took it between the create and the lock: a new name.
      CloseFile(fd);
      continue;
    }
    if (fd >= 0) {
      r.temp = std::move(name);
      r.handle = fd;
      TrackReplacement(&r);
      return;
    }
    if (errno != EEXIST) break;
  }
  const std::string dir = DirectoryOf(target);
  WriteErrorFromErrno(place, "create a new file in the directory", dir == "." ? "(the current directory)" : dir);
}

void WriteReplacement(Replacement& r, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    const ssize_t n = write(static_cast<int>(r.handle), p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) WriteErrorFromErrno(r.place, "write", r.target);
    // A short write is retried: the next call names the cause, or stores the rest.
    if (n == 0) RuntimeError(ErrDiskWrite, r.place, "cannot write " + r.target + ": the disk is full");
    p += n;
    len -= static_cast<size_t>(n);
  }
}

void SetReplacementAttributes(Replacement& r, int attributes) {
  ApplyAttributes(static_cast<int>(r.handle), attributes);
}

void FinishReplacement(Replacement& r) {
  const int fd = static_cast<int>(r.handle);
  if (r.kind == TargetKind::ProgramFile) {
    // Root saving another user's copy hands it back; another user cannot give a file away
    // and keeps what the system allows.
    if ((r.owner != geteuid() || r.group != getegid()) && fchown(fd, r.owner, r.group) != 0 &&
        geteuid() == 0)
      WriteErrorFromErrno(r.place, "keep the owner of", r.target);
    if (fchmod(fd, r.mode) != 0) WriteErrorFromErrno(r.place, "keep the permissions of", r.target);
  }
  int synced;
  do {
    synced = r.sync ? fsync(fd) : 0;
  } while (synced != 0 && errno == EINTR);
  if (synced != 0) WriteErrorFromErrno(r.place, "write", r.target);
  // The descriptor stays open, and with it the lock, until the file is in place.
}

namespace {

int RenameRetrying(const char* from, const char* to) {
  int renamed;
  do {
    renamed = rename(from, to);
  } while (renamed != 0 && errno == EINTR);
  return renamed;
}

int SyncDirectory(const std::string& dir) {
  const int fd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int synced;
  do {
    synced = fsync(fd);
  } while (synced != 0 && errno == EINTR);
  const int err = errno;
  CloseFile(fd);
  // EINVAL: the file system has no directory sync; the rename stands all the same.
  if (synced != 0 && err == EINVAL) return 0;
  errno = err;
  return synced;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The directories of the targets, each locked once (flock on the directory itself, which
// leaves no file behind): two editors commit one after the other, and a start finishes a
// killed commit only while no commit runs. Ordered by device and inode, so that two
// editors take them in the same order.
class DirectoryLocks {
 public:
  DirectoryLocks(const std::string* paths, size_t count) {
    struct Dir {
      dev_t dev;
      ino_t ino;
      int fd;
    };
    Dir dirs[MaxLocked];
    size_t n = 0;
    for (size_t i = 0; i < count && n < MaxLocked; ++i) {
      const int fd = OpenRetrying(DirectoryOf(paths[i]).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat st;
      if (fd < 0) continue;
      if (fstat(fd, &st) != 0 || std::any_of(dirs, dirs + n, [&](const Dir& d) {
            return d.dev == st.st_dev && d.ino == st.st_ino;
          })) {
        CloseFile(fd);
        continue;
      }
      dirs[n++] = {st.st_dev, st.st_ino, fd};
    }
    auto before = [](const Dir& a, const Dir& b) { return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino; };
    for (size_t i = 1; i < n; ++i)
      for (size_t j = i; j > 0 && before(dirs[j], dirs[j - 1]); --j) std::swap(dirs[j], dirs[j - 1]);
    for (size_t i = 0; i < n; ++i) {
      while (flock(dirs[i].fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      fds_[count_++] = dirs[i].fd;
    }
  }
  ~DirectoryLocks() {
    for (size_t i = 0; i < count_; ++i) CloseFile(fds_[i]);
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

 private:
  static constexpr size_t MaxLocked = 8;
  int fds_[MaxLocked];
  size_t count_ = 0;
};

bool WriteJournal(const std::string& path, const std::string& content, bool sync) {
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n == 0 ? ENOSPC : errno;
      CloseFile(fd);
      unlink(path.c_str());
      errno = err;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  int synced;
  do {
    synced = sync ? fsync(fd) : 0;
  } while (synced != 0 && errno == EINTR);
  const int err = errno;
  CloseFile(fd);
  if (synced == 0 && (!sync || SyncDirectory(DirectoryOf(path)) == 0)) return true;
  unlink(path.c_str());
  errno = synced != 0 ? err : errno;
  return false;
}

bool ReadJournal(const std::string& path, std::string& content) {
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  CloseFile(fd);
  return true;
}

// Finishes (forward) or undoes the commit a journal names; reports nothing.
void ApplyJournal(const std::string& path, bool forward) {
  std::string content;
  std::vector<JournalEntry> entries;
  bool journalForward = true;
  if (ReadJournal(path, content) && DecodeJournal(content, entries, journalForward)) {
    forward = forward && journalForward;
    for (const JournalEntry& e : entries) {
      if (forward) {
        if (Exists(e.temp)) RenameRetrying(e.temp.c_str(), e.target.c_str());
      } else {
        // A backup that is the target itself (not yet replaced) leaves both names: unlinked below.
        if (!e.backup.empty() && Exists(e.backup)) RenameRetrying(e.backup.c_str(), e.target.c_str());
        unlink(e.temp.c_str());
      }
    }
    for (const JournalEntry& e : entries) {
      if (!e.backup.empty()) unlink(e.backup.c_str());
      SyncDirectory(DirectoryOf(e.target));
    }
  }
  unlink(path.c_str());
}

// Puts back what the commit replaced before entry failed, newest first, and removes every
// backup; reports nothing.
void UndoCommit(Replacement* const* list, size_t count, size_t failed, const std::string& journal, bool sync) {
  // From here a killed run is undone at the next start, not finished.
  const std::string undo = journal + UndoSuffix;
  if (RenameRetrying(journal.c_str(), undo.c_str()) != 0) unlink(journal.c_str());
  if (sync) SyncDirectory(DirectoryOf(journal));
  for (size_t i = failed; i-- > 0;) {
    Replacement& r = *list[i];
    if (!r.backup.empty()) RenameRetrying(r.backup.c_str(), r.target.c_str());
    if (r.sync) SyncDirectory(DirectoryOf(r.target));
  }
  for (size_t i = 0; i < count; ++i) {
    if (!list[i]->backup.empty()) unlink(list[i]->backup.c_str());
    list[i]->backup.clear();
  }
  unlink(undo.c_str());
}

}  // namespace

void CommitReplacements(Replacement* const* list, size_t count) {
  if (count == 0) return;
  std::string targets[MaxCommit];
  for (size_t i = 0; i < count && i < MaxCommit; ++i) targets[i] = list[i]->target;
  DirectoryLocks locks(targets, std::min(count, MaxCommit));
  const std::string journal = JournalPath(list[0]->target);
  // What an earlier run left half done (it is not running: its locks are gone).
  ApplyJournal(journal + UndoSuffix, false);
  ApplyJournal(journal, true);

  // Every target but the last keeps its old content under a second name until the last is
  // in place, so that a failed rename can be undone.
  std::vector<JournalEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    r.backup.clear();
    if (i + 1 < count && Exists(r.target)) r.backup = Absolute(r.target + AsideMarker + RandomLetters() + TempSuffix);
    entries.push_back({Absolute(r.target), Absolute(r.temp), r.backup});
  }
  if (!WriteJournal(journal, EncodeJournal(entries, true), list[0]->sync))
    WriteErrorFromErrno(list[0]->place, "replace", list[0]->target);
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (r.backup.empty()) continue;
    if (link(r.target.c_str(), r.backup.c_str()) != 0) {
      const int err = errno;
      // A file system without a second name for a file: the Save goes on without the
      // means to undo this one.
      if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) {
        r.backup.clear();
        continue;
      }
      UndoCommit(list, count, 0, journal, r.sync);
      errno = err;
      WriteErrorFromErrno(r.place, "replace", r.target);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (RenameRetrying(r.temp.c_str(), r.target.c_str()) != 0) {
      const int err = errno;
      UndoCommit(list, count, i, journal, r.sync);
      errno = err;
      WriteErrorFromErrno(r.place, "replace", r.target);
    }
    UntrackReplacement(&r);
    r.temp.clear();
    CloseFile(static_cast<int>(r.handle));
    r.handle = -1;
  }
  // Every file is in place: the commit stands, whatever follows.
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.sync || SyncDirectory(DirectoryOf(r.target)) == 0) continue;
    const int err = errno;
    unlink(journal.c_str());
    for (size_t j = 0; j < count; ++j)
      if (!list[j]->backup.empty()) unlink(list[j]->backup.c_str());
    errno = err;
    WriteErrorFromErrno(r.place, "make the new file durable in the directory", DirectoryOf(r.target));
  }
  bool kept = false;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.backup.empty() && unlink(r.backup.c_str()) != 0 && errno != ENOENT) kept = true;
    r.backup.clear();
  }
  // A backup that could not go is removed by the next start, which the journal sends there.
  if (!kept) unlink(journal.c_str());
}

void CommitReplacement(Replacement& r) {
  Replacement* list[] = {&r};
  CommitReplacements(list, 1);
}

void DiscardReplacements() {
  while (Replacement* r = TakePendingReplacement()) {
    if (r->handle >= 0) CloseFile(static_cast<int>(r->handle));
    r->handle = -1;
    if (!r->temp.empty()) unlink(r->temp.c_str());
    r->temp.clear();
  }
}

void FinishInterruptedCommits(const std::string* targets, size_t count) {
  if (count == 0) return;
  DirectoryLocks locks(targets, count);
  const std::string journal = JournalPath(targets[0]);
  ApplyJournal(journal + UndoSuffix, false);
  ApplyJournal(journal, true);
  for (size_t i = 0; i < count; ++i) RemoveStaleTemps(targets[i]);
}

void SetFileAttributes(const std::string& name, int attributes) {
  // O_NONBLOCK: a FIFO in the file's place must not stop the program.
  const int fd = OpenRetrying(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ApplyAttributes(fd, attributes);
  CloseFile(fd);
}

void CheckReplaceable(const std::string& path, const char* place, CheckTime when) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) RuntimeErrorFromErrno(place, "open", path);
  const std::string dir = DirectoryOf(path);
  auto refuse = [&](Refusal why, const std::string& owner) {
    RuntimeError(ErrAccessDenied, place, RefusalWords(path, why, when, owner, dir));
  };
  if (!S_ISREG(st.st_mode)) RuntimeError(ErrAccessDenied, place, "cannot replace " + path + ": it is not a regular file");
  // Without any write bit the file counts as read-only also for a process that could
  // override the bits, so that the user's read-only mark holds for root as well.
  if ((st.st_mode & WriteBits) == 0) refuse(Refusal::ReadOnly, "");
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno != EACCES) RuntimeErrorFromErrno(place, "replace", path);
    refuse(Refusal::NotYours, OwnerName(st.st_uid));
  }
  struct stat dirStat;
  if (stat(dir.c_str(), &dirStat) != 0) RuntimeErrorFromErrno(place, "open the directory", dir);
  const bool dirWritable = (dirStat.st_mode & WriteBits) != 0 &&
                           faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  if (!dirWritable && (dirStat.st_mode & WriteBits) != 0 && errno != EACCES)
    RuntimeErrorFromErrno(place, "replace", path);
  if (!dirWritable) refuse(Refusal::Directory, "");
}

std::string OwnProgramPath(const char* argv0) {
  char resolved[PATH_MAX];
  if (realpath("/proc/self/exe", resolved)) return resolved;
  if (argv0 && realpath(argv0, resolved)) return resolved;
  return argv0 ? argv0 : "";
}

