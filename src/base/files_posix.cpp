// The file layer on POSIX systems: reading files, and the primitives of the replacement
// protocol (commit.cpp).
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

#include "base/file_system.h"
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

namespace {

int RenameRetrying(const char* from, const char* to) {
  int renamed;
  do {
    renamed = rename(from, to);
  } while (renamed != 0 && errno == EINTR);
  return renamed;
}

int SyncRetrying(int fd) {
  int synced;
  do {
    synced = fsync(fd);
  } while (synced != 0 && errno == EINTR);
  return synced;
}

FsError LastError() { return static_cast<FsError>(errno); }
FsError Result(int status) { return status == 0 ? 0 : LastError(); }

// Directory locks are flock on the directories themselves, which leaves no file behind. A
// live temporary file is held by its writer's flock; the sweep takes it only unheld.
class PosixFiles final : public FileSystem {
 public:
  FsSemantics Semantics() const override { return {}; }

  std::string Words(FsError error) const override { return ErrorWords(static_cast<int>(error)); }
  int DosCode(FsError error, bool write) const override {
    return write ? DosWriteErrorCode(static_cast<int>(error)) : DosErrorCode(static_cast<int>(error));
  }
  bool IsNotFound(FsError error) const override { return error == ENOENT; }
  FsError DiskFull() const override { return ENOSPC; }

  std::string Absolute(const std::string& path, const char*) override { return ::Absolute(path); }
  std::string FolderOf(const std::string& path, const char*) override { return ::FolderOf(path); }
  std::string BaseName(const std::string& path) override { return ::BaseName(path); }
  std::string Beside(const std::string& target, const std::string& name) override {
    return DirectoryOf(target) + "/" + name;
  }
  std::string RandomLetters() override { return ::RandomLetters(); }

  // Beyond a file size limit a write must fail with its error, not end the process with the
  // temporary file left behind.
  void Prepare() override { std::signal(SIGXFSZ, SIG_IGN); }

  FsError Stat(const std::string& path, FsStat& st, const char*) override {
    struct stat s;
    if (lstat(path.c_str(), &s) != 0) return LastError();
    st.kind = S_ISREG(s.st_mode)   ? PathKind::Regular
              : S_ISLNK(s.st_mode) ? PathKind::Link
              : S_ISDIR(s.st_mode) ? PathKind::Directory
                                   : PathKind::Other;
    st.mode = s.st_mode & 07777;
    st.owner = s.st_uid;
    st.group = s.st_gid;
    st.id = IdentityOf(s);
    st.size = static_cast<uint64_t>(s.st_size);
    st.time = static_cast<uint64_t>(s.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(s.st_mtim.tv_nsec);
    return 0;
  }

  CreateResult CreateExclusive(const std::string& path, CreateFor use, FsHandle& handle, FsError& error,
                               const char*) override {
    // A document is born with a new file's permissions; a program copy gets the old file's
    // permissions once it is whole.
    const mode_t mode = use == CreateFor::Document ? 0666 : 0600;
    const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      error = LastError();
      return errno == EEXIST ? CreateResult::NameTaken : CreateResult::Failed;
    }
    if (use != CreateFor::Journal && !HeldAndNamed(fd)) {
      // Another editor's sweep took it between the create and the lock: a new name.
      CloseFile(fd);
      error = EEXIST;
      return CreateResult::NameTaken;
    }
    handle = fd;
    error = 0;
    return CreateResult::Created;
  }

  FsError Write(FsHandle handle, const void* data, size_t len, size_t& written) override {
    for (;;) {
      const ssize_t n = write(static_cast<int>(handle), data, len);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return LastError();
      written = static_cast<size_t>(n);
      return 0;
    }
  }

  FsError Sync(FsHandle handle) override { return Result(SyncRetrying(static_cast<int>(handle))); }

  FsError SyncFolder(const std::string& path) override {
    const int fd = OpenRetrying(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError();
    const int synced = SyncRetrying(fd);
    const int err = errno;
    CloseFile(fd);
    // EINVAL: the file system has no directory sync; the rename stands all the same.
    if (synced == 0 || err == EINVAL) return 0;
    return static_cast<FsError>(err);
  }

  void Close(FsHandle& handle) override {
    if (handle >= 0) CloseFile(static_cast<int>(handle));
    handle = NoFsHandle;
  }

  void SetMarks(Replacement& r, int attributes) override { ApplyAttributes(static_cast<int>(r.handle), attributes); }

  FsError KeepOwnership(Replacement& r, const char*& action) override {
    const int fd = static_cast<int>(r.handle);
    // Root saving another user's copy hands it back; another user cannot give a file away
    // and keeps what the system allows.
    if ((r.owner != geteuid() || r.group != getegid()) && fchown(fd, r.owner, r.group) != 0 && geteuid() == 0) {
      action = "keep the owner of";
      return LastError();
    }
    action = "keep the permissions of";
    return Result(fchmod(fd, r.mode));
  }

  void KeepMarks(Replacement&) override {}

  // A second name: the old file keeps its place until the new one replaces it.
  AsideResult SetAside(const std::string& target, const std::string& backup, FsError& error, const char*) override {
    if (link(target.c_str(), backup.c_str()) == 0) return AsideResult::Done;
    error = LastError();
    return errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK ? AsideResult::NoSecondName : AsideResult::Failed;
  }

  FsError Move(const std::string& from, const std::string& to, bool replace, const char*) override {
    if (replace) return Result(RenameRetrying(from.c_str(), to.c_str()));
    if (link(from.c_str(), to.c_str()) != 0) return LastError();
    return Result(unlink(from.c_str()));
  }

  FsError Remove(const std::string& path, RemoveWhat, const char*) override { return Result(unlink(path.c_str())); }

  FsError ReadWhole(const std::string& path, std::string& content, const char*) override {
    return ReadJournal(path, content) ? 0 : LastError();
  }

  // Ordered by device and inode, so that two editors take them in the same order.
  std::vector<FsHandle> LockFolders(const std::string* paths, size_t count) override {
    struct Dir {
      dev_t dev;
      ino_t ino;
      int fd;
    };
    std::vector<Dir> dirs;
    for (size_t i = 0; i < count; ++i) {
      const int fd = OpenRetrying(DirectoryOf(paths[i]).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat st;
      if (fd < 0) continue;
      if (fstat(fd, &st) != 0 ||
          std::any_of(dirs.begin(), dirs.end(), [&](const Dir& d) { return d.dev == st.st_dev && d.ino == st.st_ino; })) {
        CloseFile(fd);
        continue;
      }
      dirs.push_back({st.st_dev, st.st_ino, fd});
    }
    std::sort(dirs.begin(), dirs.end(), [](const Dir& a, const Dir& b) { return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino; });
    std::vector<FsHandle> token;
    for (const Dir& d : dirs) {
      while (flock(d.fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      token.push_back(d.fd);
    }
    return token;
  }

  // Unlocked before the close: a descriptor whose close fails must not keep the lock.
  void Unlock(std::vector<FsHandle>& token) override {
    for (FsHandle fd : token) {
      flock(static_cast<int>(fd), LOCK_UN);
      CloseFile(static_cast<int>(fd));
    }
    token.clear();
  }

  JournalTry TakeJournal(const std::string&, FsHandle&, std::string&, FsError& error, const char*) override {
    error = ENOTSUP;
    return JournalTry::Failed;
  }
  FsError RewriteJournal(FsHandle, const std::string&) override { return ENOTSUP; }
  void DropJournal(FsHandle& handle) override { Close(handle); }

  FsError List(const std::string& target, std::vector<std::string>& names) override {
    DIR* listing = opendir(DirectoryOf(target).c_str());
    if (!listing) return LastError();
    errno = 0;
    while (const dirent* entry = readdir(listing)) names.push_back(entry->d_name);
    const FsError error = LastError();
    closedir(listing);
    return error;
  }

  std::string Identity(const std::string& path) override {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? IdentityOf(st) : std::string();
  }

  // Only a regular file of this user that no running editor holds (a live temporary file is
  // locked by its writer), still under its name.
  void RemoveStale(const std::string& path, const std::vector<std::string>& named, RemoveWhat) override {
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held, there;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        held.st_uid == geteuid() && lstat(path.c_str(), &there) == 0 && there.st_ino == held.st_ino &&
        there.st_dev == held.st_dev && std::find(named.begin(), named.end(), IdentityOf(held)) == named.end())
      unlink(path.c_str());
    CloseFile(fd);
  }

 private:
  static std::string IdentityOf(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
};

}  // namespace

FileSystem& PlatformFiles() {
  static PosixFiles files;
  return files;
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

