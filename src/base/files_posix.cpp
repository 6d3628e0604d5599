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

size_t LastSeparator(const std::string& path) { return path.rfind('/'); }

namespace {

constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Linux closes the descriptor even when close reports EINTR.
int CloseFile(int fd) { return close(fd) == 0 || errno == EINTR ? 0 : -1; }

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return path == "." ? cwd : std::string(cwd) + "/" + path;
}

// The directory that holds path, by its absolute name: every message names a folder so.
std::string FolderOf(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  char resolved[PATH_MAX];
  return realpath(dir.c_str(), resolved) ? resolved : Absolute(dir);
}

// A journal's bytes; false when it cannot be opened or read through.
bool ReadJournal(const std::string& path, std::string& content) {
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  bool whole = true;
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      whole = false;
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  const int err = errno;
  CloseFile(fd);
  errno = err;
  return whole;
}

struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileId&) const = default;
};

// The files that the journals in dir name: commits of other program files killed between
// their renames, which their own next starts finish. False when a journal there cannot be
// read: then no file may be taken for a leftover.
bool JournalNamedFiles(const std::string& dir, const std::vector<std::string>& journals, std::vector<FileId>& named) {
  for (const std::string& journal : journals) {
    std::string content;
    if (!ReadJournal(dir + "/" + journal, content)) {
      if (errno == ENOENT) continue;  // finished meanwhile
      return false;
    }
    std::vector<std::string> files;
    AddJournalFiles(content, files);
    for (const std::string& f : files) {
      struct stat st;
      if (lstat(f.c_str(), &st) == 0) named.push_back({st.st_dev, st.st_ino});
    }
  }
  return true;
}

// Removes what killed runs of this program left in target's directory: regular files whose
// names match, that belong to this user, that no running editor holds (a live temporary file
// is locked by its writer) and that no journal there names. Nothing here is reported. Runs
// under the directory's lock, so that no commit is writing its journal meanwhile.
template <typename Match>
void RemoveStaleTemps(const std::string& target, Match match) {
  const std::string dir = DirectoryOf(target);
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* listing = fdopendir(dirFd);
  if (!listing) {
    close(dirFd);
    return;
  }
  std::vector<std::string> candidates, journals;
  while (const dirent* entry = readdir(listing)) {
    if (IsJournalName(entry->d_name, false))
      journals.push_back(entry->d_name);
    else if (match(std::string(entry->d_name)))
      candidates.push_back(entry->d_name);
  }
  std::vector<FileId> named;
  if (candidates.empty() || !JournalNamedFiles(dir, journals, named)) candidates.clear();
  for (const std::string& name : candidates) {
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, there;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        held.st_uid == geteuid() && fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_ino == held.st_ino && there.st_dev == held.st_dev &&
        std::find(named.begin(), named.end(), FileId{held.st_dev, held.st_ino}) == named.end())
      unlinkat(dirFd, name.c_str(), 0);
    close(fd);
  }
  closedir(listing);
}

void RemoveStaleTemps(const std::string& target) {
  const std::string head = BaseName(target) + TempMarker;
  RemoveStaleTemps(target, [&](const std::string& name) { return IsTempName(name, head, false); });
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
  // Unlocked before the close: a descriptor whose close fails must not keep the lock.
  ~DirectoryLocks() {
    for (size_t i = 0; i < count_; ++i) {
      flock(fds_[i], LOCK_UN);
      CloseFile(fds_[i]);
    }
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

 private:
  static constexpr size_t MaxLocked = 8;
  int fds_[MaxLocked];
  size_t count_ = 0;
};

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

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

bool OpenRegularInput(InputFile& file, const std::string& path, const char* place, std::string& notRegular) {
  notRegular.clear();
  file.path = path;
  file.place = place;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    notRegular = KindOf(st.st_mode);
    return false;
  }
  // The name may have been replaced by a FIFO since the look: the open must not wait for a writer.
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0) RuntimeErrorFromErrno(place, "open", path);
  if (!S_ISREG(st.st_mode)) {
    CloseFile(fd);
    notRegular = KindOf(st.st_mode);
    return false;
  }
  file.handle = fd;
  file.size = static_cast<uint64_t>(st.st_size);
  return true;
}

void FailOpenInput(const std::string& path, const char* place) { RuntimeErrorFromErrno(place, "open", path); }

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

  {
    DirectoryLocks lock(&target, 1);
    RemoveStaleTemps(target);
  }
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
  const int err = errno;
  const std::string folder = FolderOf(target);
  errno = err;
  WriteErrorFromErrno(place, "create a new file in the directory", folder);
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

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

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

namespace {

// "a, b and c are" / "a is": the targets of a commit.
std::string ReplacedWords(Replacement* const* list, size_t count) {
  std::string words;
  for (size_t i = 0; i < count; ++i)
    words += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + list[i]->target;
  return words + (count == 1 ? " is" : " are");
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
  // Every file is in place: the commit stands, whatever follows. A directory that cannot be
  // synced is said, not taken for a failed replacement.
  std::vector<std::string> notDurable;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.sync || SyncDirectory(DirectoryOf(r.target)) == 0) continue;
    const std::string words = ErrorWords(errno), folder = FolderOf(r.target);
    if (std::find(notDurable.begin(), notDurable.end(), folder) != notDurable.end()) continue;
    notDurable.push_back(folder);
    RuntimeWarning(ReplacedWords(list, count) + " replaced, but the directory " + folder +
                   " could not be made durable (" + words + "): a power cut now could bring back the previous files");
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

void FinishInterruptedCommits(const std::string* targets, size_t count, const std::string* stems,
                              size_t stemCount) {
  if (count == 0) return;
  DirectoryLocks locks(targets, count);
  const std::string journal = JournalPath(targets[0]);
  ApplyJournal(journal + UndoSuffix, false);
  ApplyJournal(journal, true);
  for (size_t i = 0; i < count; ++i) RemoveStaleTemps(targets[i]);
  // A stem's directory is one of the targets' (a copy lies beside its original).
  for (size_t i = 0; i < stemCount; ++i) {
    const std::string stem = BaseName(stems[i]);
    RemoveStaleTemps(stems[i], [&](const std::string& name) { return IsTempNameUnder(name, stem, false); });
  }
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
    RuntimeError(ErrAccessDenied, place, RefusalWords(path, why, when, owner, FolderOf(path)));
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
  if (stat(dir.c_str(), &dirStat) != 0) {
    const int err = errno;
    const std::string folder = FolderOf(path);
    errno = err;
    RuntimeErrorFromErrno(place, "open the directory", folder);
  }
  const bool dirWritable = (dirStat.st_mode & WriteBits) != 0 &&
                           faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  if (!dirWritable && (dirStat.st_mode & WriteBits) != 0 && errno != EACCES)
    RuntimeErrorFromErrno(place, "replace", path);
  if (!dirWritable) refuse(Refusal::Directory, "");
}

PathKind KindOfPath(const std::string& path, const char* place) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return PathKind::Missing;
    RuntimeErrorFromErrno(place, "look at", path);
  }
  if (S_ISREG(st.st_mode)) return PathKind::Regular;
  if (S_ISLNK(st.st_mode)) return PathKind::Link;
  return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::Other;
}

bool SameFile(const std::string& a, const std::string& b, const char* place) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0) {
    if (errno == ENOENT) return false;
    RuntimeErrorFromErrno(place, "look at", a);
  }
  if (stat(b.c_str(), &sb) != 0) {
    if (errno == ENOENT) return false;
    RuntimeErrorFromErrno(place, "look at", b);
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string OwnProgramPath(const char* argv0) {
  char resolved[PATH_MAX];
  if (realpath("/proc/self/exe", resolved)) return resolved;
  if (argv0 && realpath(argv0, resolved)) return resolved;
  return argv0 ? argv0 : "";
}

