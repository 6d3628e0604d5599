// The runtime error report: its line on standard output, the plain line on standard error,
// the message box when nobody sees standard error, and the one errno table.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/runtime_error.h"
#include "support/child.h"
#include "support/files.h"

namespace {

std::string DialogFile;

// The child ends right after the box: it leaves what the box showed in a file.
void RecordingDialog(const char* title, const char* text) {
  const std::string shown = std::string(title) + "|" + text;
  WriteFileBytes(DialogFile, std::vector<uint8_t>(shown.begin(), shown.end()));
}

TEST(ErrorReport, ReportLinePlainLineAndTheBoxWithoutATerminal) {
  const std::string report = "Runtime error 101 at WriteRules.";
  const std::string line = "varnok: cannot write /home/me/game/RULES.INI: the disk is full";
  for (bool noDialog : {false, true}) {
    SCOPED_TRACE(noDialog ? "VARNOK_NO_DIALOG set" : "no terminal");
    TempDir dir;
    DialogFile = dir.file("dialog");
    // Standard error is a pipe in the child, as under a launcher.
    ChildResult r = RunInChild([noDialog] {
      if (noDialog) setenv("VARNOK_NO_DIALOG", "1", 1); else unsetenv("VARNOK_NO_DIALOG");
      SetErrorDialog(RecordingDialog);
      errno = ENOSPC;
      WriteErrorFromErrno("WriteRules", "write", "/home/me/game/RULES.INI");
    });
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.out, report + "\r\n");
    EXPECT_EQ(r.err, line + "\n");
    const std::string shown = std::filesystem::exists(DialogFile) ? ReadFileText(DialogFile) : "";
    EXPECT_EQ(shown, noDialog ? "" : "Varnok - editor|" + report + "\n\n" + line + "\n");
  }
}

TEST(ErrorReport, AnAllocationFailureEndsWithTheReportEvenWithinASave) {
  ChildResult r = RunInChild([] {
    setenv("VARNOK_NO_DIALOG", "1", 1);
    const RecoverableFailures recoverable;
    OutOfMemory();
  });
  EXPECT_EQ(r.status, 203);
  EXPECT_EQ(r.out, "Runtime error 203 at Memory.\r\n");
  EXPECT_EQ(r.err, "varnok: there is not enough memory\n");
}

TEST(ErrorReport, OneTableMapsSystemErrorsToCodes) {
  struct Case {
    int err, read, write;
  } cases[] = {
      {ENOENT, 2, 2},   {ENOTDIR, 3, 3}, {EMFILE, 4, 4},     {EACCES, 5, 5},
      {EROFS, 5, 5},    {EIO, 100, 101}, {ENOSPC, 101, 101}, {EFBIG, 101, 101},
      {ENOMEM, 203, 203}, {EXDEV, 31, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(DosErrorCode(c.err), c.read);
    EXPECT_EQ(DosWriteErrorCode(c.err), c.write);
    EXPECT_FALSE(ErrorWords(c.err).empty());
  }
}

}  // namespace
