#include "output/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/runtime_error.h"

namespace {

// A failed write is a disk write error whatever the system calls it.
int WriteErrorCode(int err) { return err == EIO ? ErrDiskWrite : DosErrorCode(err); }

[[noreturn]] void Fail(TextFile& file, int code) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (file.tempName[0]) unlink(file.tempName);
  RuntimeError(code, file.place);
}

void Flush(TextFile& file) {
  size_t done = 0;
  while (done < file.used) {
    ssize_t n = write(file.fd, file.buffer + done, file.used - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(file, WriteErrorCode(errno));
    }
    // A short write is retried: the next call names the cause, or stores the rest.
    if (n == 0) Fail(file, ErrDiskWrite);
    done += static_cast<size_t>(n);
  }
  file.used = 0;
}

// The directory that holds name, for the sync after the rename.
void DirectoryOf(const char* name, char* dir, size_t size) {
  const char* slash = std::strrchr(name, '/');
  if (!slash) {
    std::snprintf(dir, size, ".");
  } else if (slash == name) {
    std::snprintf(dir, size, "/");
  } else {
    std::snprintf(dir, size, "%.*s", static_cast<int>(slash - name), name);
  }
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void TextCreate(TextFile& file, const char* name, bool sync, const char* place) {
  file.fd = -1;
  file.sync = sync;
  file.place = place;
  file.used = 0;
  file.tempName[0] = '\0';
  if (std::snprintf(file.name, sizeof file.name, "%s", name) >= static_cast<int>(sizeof file.name))
    RuntimeError(ErrPathNotFound, place);
  // A name of our own beside the target; a stale one left by a killed run is skipped.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int n = std::snprintf(file.tempName, sizeof file.tempName, "%s.%ld-%d.tmp", name,
                          static_cast<long>(getpid()), attempt);
    if (n >= static_cast<int>(sizeof file.tempName)) {
      file.tempName[0] = '\0';
      RuntimeError(ErrPathNotFound, place);
    }
    file.fd = open(file.tempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd >= 0) return;
    if (errno != EEXIST) break;
  }
  int err = errno;
  file.tempName[0] = '\0';  // not ours: nothing to remove
  RuntimeError(DosErrorCode(err), place);
}

void TextWrite(TextFile& file, const char* text) {
  size_t len = std::strlen(text);
  while (len > 0) {
    size_t room = sizeof file.buffer - file.used;
    size_t part = len < room ? len : room;
    std::memcpy(file.buffer + file.used, text, part);
    file.used += part;
    text += part;
    len -= part;
    if (file.used == sizeof file.buffer) Flush(file);
  }
}

void TextWriteLine(TextFile& file, const char* text) {
  TextWrite(file, text);
  TextWrite(file, "\r\n");
}

void TextClose(TextFile& file) {
  Flush(file);
  if (file.sync && fsync(file.fd) != 0) Fail(file, WriteErrorCode(errno));
  int fd = file.fd;
  file.fd = -1;
  // Linux closes the descriptor even when close reports EINTR.
  if (close(fd) != 0 && errno != EINTR) Fail(file, WriteErrorCode(errno));
  if (rename(file.tempName, file.name) != 0) Fail(file, DosErrorCode(errno));
  file.tempName[0] = '\0';
  if (!file.sync) return;
  char dir[TextNameSize];
  DirectoryOf(file.name, dir, sizeof dir);
  int dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;  // the new file is in place; only its durability is unconfirmed
  int synced = fsync(dirFd);
  int err = errno;
  close(dirFd);
  // EINVAL: the file system has no directory sync.
  if (synced != 0 && err != EINVAL) RuntimeError(WriteErrorCode(err), file.place);
}

void SetFileAttributes(const char* name, int attributes) {
  if (attributes & AttrReadOnly) {
    struct stat st;
    if (stat(name, &st) == 0) (void)chmod(name, st.st_mode & 07555);
  } else {
    (void)chmod(name, 0666 & ~CurrentUmask());
  }
}
