// The file layer on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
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
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy source: the exclusive create still keeps the name ours.
    unsigned long seed = static_cast<unsigned long>(std::time(nullptr)) ^
                         static_cast<unsigned long>(getpid()) * 2654435761u ^
                         static_cast<unsigned long>(clock());
    for (uint8_t& b : bytes) {
      seed = seed * 6364136223846793005ul + 1442695040888963407ul;
      b = static_cast<uint8_t>(seed >> 33);
    }
  }
  return TempLetters(bytes);
}

// Removes what a killed run of this program left beside target: regular files of the
// temporary naming that belong to this user. Nothing here is reported.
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
    struct stat st;
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlinkat(dirFd, entry->d_name, 0);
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

void CloseInput(InputFile& file) {
  if (file.handle >= 0) CloseFile(static_cast<int>(file.handle));
  file.handle = -1;
}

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
  r.handle = -1;
  if (CloseFile(fd) != 0) WriteErrorFromErrno(r.place, "write", r.target);
}

void CommitReplacement(Replacement& r) {
  int renamed;
  do {
    renamed = rename(r.temp.c_str(), r.target.c_str());
  } while (renamed != 0 && errno == EINTR);
  if (renamed != 0) WriteErrorFromErrno(r.place, "replace", r.target);
  UntrackReplacement(&r);
  r.temp.clear();
}

void SyncReplacement(Replacement& r) {
  if (!r.sync) return;
  const std::string dir = DirectoryOf(r.target);
  const int fd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) WriteErrorFromErrno(r.place, "make the new file durable in the directory", dir);
  int synced;
  do {
    synced = fsync(fd);
  } while (synced != 0 && errno == EINTR);
  const int err = errno;
  CloseFile(fd);
  // EINVAL: the file system has no directory sync; the rename stands all the same.
  if (synced != 0 && err != EINVAL) {
    errno = err;
    WriteErrorFromErrno(r.place, "make the new file durable in the directory", dir);
  }
}

void DiscardReplacements() {
  while (Replacement* r = TakePendingReplacement()) {
    if (r->handle >= 0) CloseFile(static_cast<int>(r->handle));
    r->handle = -1;
    if (!r->temp.empty()) unlink(r->temp.c_str());
    r->temp.clear();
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

void RemoveSetAsideCopies(const std::string&) {}
