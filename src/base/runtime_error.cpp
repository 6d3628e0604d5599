#include "base/runtime_error.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/program_title.h"

namespace {

// System error -> DOS code and the reason in words. Anything not listed is DOS code 31,
// general failure, with the system's own text. Short reads and short writes carry no
// errno: their callers pass 100 and 101 directly. An I/O error is a read error here and a
// write error for writes, creates, renames and syncs (DosWriteErrorCode).
struct ErrnoCode {
  int err;
  int code;
  const char* words;
};
constexpr ErrnoCode ErrnoTable[] = {
    {ENOENT, ErrFileNotFound, "there is no such file"},
    {ENOTDIR, ErrPathNotFound, "a part of the path is not a directory"},
    {ENAMETOOLONG, ErrPathNotFound, "the path is too long"},
    {ELOOP, ErrPathNotFound, "the path has too many symbolic links"},
    {EMFILE, ErrTooManyOpenFiles, "too many files are open"},
    {ENFILE, ErrTooManyOpenFiles, "too many files are open in the system"},
    {EACCES, ErrAccessDenied, "permission denied"},
    {EPERM, ErrAccessDenied, "the operation is not permitted"},
    {EROFS, ErrAccessDenied, "the file system is read-only"},
    {ETXTBSY, ErrAccessDenied, "the file is in use"},
    {EBUSY, ErrAccessDenied, "the file is in use"},
    {EISDIR, ErrAccessDenied, "it is a directory"},
    {EEXIST, ErrAccessDenied, "a file of that name is in the way"},
    {EIO, ErrDiskRead, "the disk reported an input/output error"},
    {ENOSPC, ErrDiskWrite, "the disk is full"},
    {EFBIG, ErrDiskWrite, "the file is larger than this system allows"},
#ifdef EDQUOT  // not on every system
    {EDQUOT, ErrDiskWrite, "the disk quota is used up"},
#endif
    {ENOMEM, ErrOutOfMemory, "there is not enough memory"},
};

// The same for Windows' error codes, whose first ones are the DOS codes themselves. An I/O
// device error is a read error here and a write error for writes (DosWriteErrorCodeOfWindows).
struct WindowsCode {
  unsigned long error;
  int code;
  const char* words;
};
constexpr WindowsCode WindowsTable[] = {
    {2, ErrFileNotFound, "there is no such file"},
    {3, ErrPathNotFound, "a part of the path does not exist"},
    {4, ErrTooManyOpenFiles, "too many files are open"},
    {5, ErrAccessDenied, "access is denied"},
    {8, ErrOutOfMemory, "there is not enough memory"},                  // not enough memory
    {14, ErrOutOfMemory, "there is not enough memory"},                 // out of memory
    {19, ErrAccessDenied, "the disk is write-protected"},
    {23, ErrDiskRead, "the disk reported a data error"},                // CRC
    {29, ErrDiskWrite, "the disk could not be written"},                // write fault
    {30, ErrDiskRead, "the disk could not be read"},                    // read fault
    {32, ErrAccessDenied, "another program has the file open"},         // sharing violation
    {33, ErrAccessDenied, "another program has locked a part of the file"},
    {39, ErrDiskWrite, "the disk is full"},                             // handle disk full
    {80, ErrAccessDenied, "a file of that name is in the way"},         // file exists
    {112, ErrDiskWrite, "the disk is full"},                            // disk full
    {123, ErrPathNotFound, "the name is not valid"},                    // invalid name
    {161, ErrPathNotFound, "the path is not valid"},                    // bad pathname
    {183, ErrAccessDenied, "a file of that name is in the way"},        // already exists
    {206, ErrPathNotFound, "the path is too long"},                     // name exceeds range
    {267, ErrAccessDenied, "it is a directory"},                        // directory
    {1117, ErrDiskRead, "the disk reported an input/output error"},     // I/O device error
    {1224, ErrAccessDenied, "the file is in use"},                      // user-mapped file
};
constexpr unsigned long WindowsIoDeviceError = 1117;

const ErrnoCode* Lookup(int err) {
  for (const ErrnoCode& e : ErrnoTable)
    if (e.err == err) return &e;
  return nullptr;
}

const WindowsCode* LookupWindows(unsigned long error) {
  for (const WindowsCode& e : WindowsTable)
    if (e.error == error) return &e;
  return nullptr;
}

// Words for the codes reported without an errno.
const char* CodeWords(int code) {
  switch (code) {
    case ErrFileNotFound: return "a file was not found";
    case ErrAccessDenied: return "access was denied";
    case ErrInvalidFormat: return "the file has an unknown format";
    case ErrDiskRead: return "a file ended too soon or could not be read";
    case ErrDiskWrite: return "a file could not be written (the disk may be full)";
    case ErrOutOfMemory: return "there is not enough memory";
    default: return "the operation failed";
  }
}

ErrorDialog Dialog = nullptr;
BeforeReport Cleanup = nullptr;
bool Recoverable = false;

void WriteAll(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

}  // namespace

int DosErrorCode(int errnoValue) {
  const ErrnoCode* e = Lookup(errnoValue);
  return e ? e->code : ErrGeneralFailure;
}

int DosWriteErrorCode(int errnoValue) {
  return errnoValue == EIO ? ErrDiskWrite : DosErrorCode(errnoValue);
}

std::string ErrorWords(int errnoValue) {
  const ErrnoCode* e = Lookup(errnoValue);
  return e ? e->words : std::strerror(errnoValue);
}

int DosErrorCodeOfWindows(unsigned long error) {
  const WindowsCode* e = LookupWindows(error);
  return e ? e->code : ErrGeneralFailure;
}

int DosWriteErrorCodeOfWindows(unsigned long error) {
  return error == WindowsIoDeviceError ? ErrDiskWrite : DosErrorCodeOfWindows(error);
}

std::string WindowsErrorWords(unsigned long error) {
  const WindowsCode* e = LookupWindows(error);
  return e ? e->words : "Windows error " + std::to_string(error);
}

void SetErrorDialog(ErrorDialog show) { Dialog = show; }
void SetBeforeReport(BeforeReport run) { Cleanup = run; }
RecoverableFailures::RecoverableFailures() : outer_(Recoverable) { Recoverable = true; }
RecoverableFailures::~RecoverableFailures() { Recoverable = outer_; }

bool ShowMessageBox(const char* title, const char* text) {
  if (!Dialog || std::getenv("VARNOK_NO_DIALOG")) return false;
  Dialog(title, text);
  return true;
}

// Builds nothing on the heap: the report must get out also when memory ran out.
[[noreturn]] void Report(int code, const char* place, const char* detail) {
  const int err = errno;
  if (Cleanup) Cleanup();
  char report[320];
  int n = std::snprintf(report, sizeof report, "Runtime error %03d at %s.", code % 1000, place);
  const size_t reportLen = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof report - 1);
  char line[1200];
  n = std::snprintf(line, sizeof line, "varnok: %s\n", detail);
  const size_t lineLen = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line - 1);
  // Straight to the descriptors: stdio may be in a bad state.
  std::fflush(stdout);
  WriteAll(STDOUT_FILENO, report, reportLen);
  WriteAll(STDOUT_FILENO, "\r\n", 2);
  WriteAll(STDERR_FILENO, line, lineLen);
  // Started from a launcher, nobody sees standard error: say it in a box as well.
  if (Dialog && !isatty(STDERR_FILENO) && !std::getenv("VARNOK_NO_DIALOG")) {
    char text[1600];
    std::snprintf(text, sizeof text, "%s\n\n%s", report, line);
    Dialog(ProgramTitle, text);
  }
  errno = err;
  if (Recoverable) throw ReportedFailure{code};
  std::_Exit(code);
}

void RuntimeWarning(const std::string& detail) {
  const std::string line = "varnok: warning: " + detail + "\n";
  std::fflush(stderr);
  WriteAll(STDERR_FILENO, line.data(), line.size());
}

void RuntimeError(int code, const char* place, const std::string& detail) {
  Report(code, place, detail.c_str());
}

void RuntimeError(int code, const char* place) { Report(code, place, CodeWords(code)); }

namespace {

[[noreturn]] void ReportErrno(int (*codeOf)(int), const char* place, const char* action,
                              const std::string& path) {
  const int err = errno;
  RuntimeError(codeOf(err), place, std::string("cannot ") + action + " " + path + ": " + ErrorWords(err));
}

}  // namespace

void RuntimeErrorFromErrno(const char* place, const char* action, const std::string& path) {
  ReportErrno(DosErrorCode, place, action, path);
}

void WriteErrorFromErrno(const char* place, const char* action, const std::string& path) {
  ReportErrno(DosWriteErrorCode, place, action, path);
}

void OutOfMemory() {
  Recoverable = false;  // no Save goes on without memory, not even a recoverable one
  RuntimeError(ErrOutOfMemory, "Memory", "there is not enough memory");
}
