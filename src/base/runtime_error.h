// The runtime error report: "Runtime error NNN at PLACE." CR LF on standard output, then
// the process ends with NNN as its exit status; within a Save it throws ReportedFailure
// instead, so that the editor goes on with its tables. Beside it, standard error gets one plain
// line that names the file and the reason; without a terminal the two lines are also shown
// in a message box (unless VARNOK_NO_DIALOG is set).
#pragma once

#include <string>

// DOS error codes used by the report.
enum : int {
  ErrFileNotFound = 2,
  ErrPathNotFound = 3,
  ErrTooManyOpenFiles = 4,
  ErrAccessDenied = 5,
  ErrInvalidFormat = 11,
  ErrGeneralFailure = 31,
  ErrChangedWhileRead = 75,  // a temporary failure: the same run later may succeed
  ErrDiskRead = 100,
  ErrDiskWrite = 101,
  ErrOutOfMemory = 203,
};

// detail: what failed, in words ("cannot write /home/me/game/RULES.INI: the disk is full").
[[noreturn]] void RuntimeError(int code, const char* place, const std::string& detail);
// The same with the code's own words as detail.
[[noreturn]] void RuntimeError(int code, const char* place);

// System error -> DOS code, for reads and other operations (see the table in the .cpp).
int DosErrorCode(int errnoValue);
// The same for writes, creates, renames and syncs: an I/O error there is a write error.
int DosWriteErrorCode(int errnoValue);
// The reason in words ("the disk is full").
std::string ErrorWords(int errnoValue);

// Windows' own error codes (GetLastError) in the same three forms.
int DosErrorCodeOfWindows(unsigned long error);
int DosWriteErrorCodeOfWindows(unsigned long error);
std::string WindowsErrorWords(unsigned long error);

// RuntimeError(DosErrorCode(errno), place, "cannot <action> <path>: <reason>").
[[noreturn]] void RuntimeErrorFromErrno(const char* place, const char* action, const std::string& path);
// The same with the write mapping.
[[noreturn]] void WriteErrorFromErrno(const char* place, const char* action, const std::string& path);

// An allocation that failed: the report with code 203, even within a Save.
[[noreturn]] void OutOfMemory();
// A warning that ends nothing: "varnok: warning: <detail>" on standard error.
void RuntimeWarning(const std::string& detail);

// A failure already reported while failures were recoverable.
struct ReportedFailure {
  int code;
};
// While one lives, a report throws ReportedFailure after it is given instead of ending
// the process.
class RecoverableFailures {
 public:
  RecoverableFailures();
  ~RecoverableFailures();
  RecoverableFailures(const RecoverableFailures&) = delete;
  RecoverableFailures& operator=(const RecoverableFailures&) = delete;

 private:
  bool outer_;
};

// What the report runs before it ends the program; set by the file layer, which removes
// the temporary files of the replacements under way (this file calls nothing above it).
using BeforeReport = void (*)();
void SetBeforeReport(BeforeReport run);

// How a message box is shown where the platform has one; set by the program's entry.
using ErrorDialog = void (*)(const char* title, const char* text);
void SetErrorDialog(ErrorDialog show);
// Shows a box through that dialog; nothing without one or when VARNOK_NO_DIALOG is set.
// True when a box was shown (and closed by the user).
bool ShowMessageBox(const char* title, const char* text);
