// The runtime error report: its line on standard output, the plain line on standard error,
// the message box when nobody sees standard error, and the one errno table.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/runtime_error.h"

namespace {

std::string DialogSeen;

void RecordingDialog(const char* title, const char* text) {
  DialogSeen = std::string(title) + "|" + text;
  // The child ends right after: hand what the box showed to the parent.
  ssize_t ignored = write(3, DialogSeen.data(), DialogSeen.size());
  (void)ignored;
}

struct Outcome {
  int status;
  std::string out, err, dialog;
};

std::string Drain(int fd) {
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Reports in a child whose standard error is a pipe, as under a launcher.
Outcome ReportInChild(bool noDialog) {
  int out[2], err[2], box[2];
  if (pipe(out) != 0 || pipe(err) != 0 || pipe(box) != 0) return {-1, "", "", ""};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    dup2(box[1], 3);
    if (noDialog) setenv("VARNOK_NO_DIALOG", "1", 1); else unsetenv("VARNOK_NO_DIALOG");
    SetErrorDialog(RecordingDialog);
    errno = ENOSPC;
    WriteErrorFromErrno("WriteRules", "write", "/home/me/game/RULES.INI");
  }
  for (int fd : {out[1], err[1], box[1]}) close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Drain(out[0]), Drain(err[0]), Drain(box[0])};
}

TEST(ErrorReport, ReportLinePlainLineAndTheBoxWithoutATerminal) {
  const std::string report = "Runtime error 101 at WriteRules.";
  const std::string line = "varnok: cannot write /home/me/game/RULES.INI: the disk is full";
  for (bool noDialog : {false, true}) {
    SCOPED_TRACE(noDialog ? "VARNOK_NO_DIALOG set" : "no terminal");
    Outcome o = ReportInChild(noDialog);
    EXPECT_EQ(o.status, 101);
    EXPECT_EQ(o.out, report + "\r\n");
    EXPECT_EQ(o.err, line + "\n");
    EXPECT_EQ(o.dialog, noDialog ? "" : "Varnok - editor|" + report + "\n\n" + line + "\n");
  }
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
