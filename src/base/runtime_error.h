// The runtime error report: "Runtime error NNN at PLACE." CR LF on standard output,
// then the process ends with NNN as its exit status.
#pragma once

// DOS error codes used by the report.
enum : int {
  ErrFileNotFound = 2,
  ErrPathNotFound = 3,
  ErrTooManyOpenFiles = 4,
  ErrAccessDenied = 5,
  ErrInvalidFormat = 11,
  ErrDiskRead = 100,
  ErrDiskWrite = 101,
  ErrOutOfMemory = 203,
};

[[noreturn]] void RuntimeError(int code, const char* place);

// Maps a system errno value to the DOS code of the report (see the table in the .cpp).
int DosErrorCode(int errnoValue);

// RuntimeError(DosErrorCode(errno), place).
[[noreturn]] void RuntimeErrorFromErrno(const char* place);
