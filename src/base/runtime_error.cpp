#include "base/runtime_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// errno -> DOS code. Anything not listed is reported as DOS code 31, general failure.
// Short reads and short writes carry no errno; their callers pass 100 and 101 directly.
namespace {
struct ErrnoCode {
  int err;
  int code;
};
constexpr ErrnoCode ErrnoTable[] = {
    {ENOENT, ErrFileNotFound},      // not found
    {ENOTDIR, ErrPathNotFound},     // a path component is not a directory
    {ENAMETOOLONG, ErrPathNotFound},
    {ELOOP, ErrPathNotFound},
    {EMFILE, ErrTooManyOpenFiles},  // too many open files
    {ENFILE, ErrTooManyOpenFiles},
    {EACCES, ErrAccessDenied},      // access denied
    {EPERM, ErrAccessDenied},
    {EROFS, ErrAccessDenied},       // read-only file system
    {ETXTBSY, ErrAccessDenied},     // busy file
    {EBUSY, ErrAccessDenied},
    {EISDIR, ErrAccessDenied},
    {EEXIST, ErrAccessDenied},
    {EIO, ErrDiskRead},             // callers of writes map short writes themselves
    {ENOSPC, ErrDiskWrite},         // full disk
    {EFBIG, ErrDiskWrite},          // file size limit
    {EDQUOT, ErrDiskWrite},
    {ENOMEM, ErrOutOfMemory},       // out of memory
};
constexpr int GeneralFailure = 31;
}  // namespace

int DosErrorCode(int errnoValue) {
  for (const ErrnoCode& e : ErrnoTable)
    if (e.err == errnoValue) return e.code;
  return GeneralFailure;
}

void RuntimeError(int code, const char* place) {
  // Straight to the descriptor: the report must get out even when stdio is in a bad state.
  char text[320];
  int n = std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", code % 1000, place);
  if (n > 0) {
    std::fflush(stdout);
    size_t len = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    ssize_t ignored = write(STDOUT_FILENO, text, len);
    (void)ignored;
  }
  std::_Exit(code);
}

void RuntimeErrorFromErrno(const char* place) { RuntimeError(DosErrorCode(errno), place); }
