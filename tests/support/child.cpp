/*
 * Forks the process to run a function with its two output streams led into pipes, drains both to
 * their ends, then reaps the child and folds its end into one number.
 */
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace {

std::string Drain(int fd) {
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

}  // namespace

ChildResult RunInChild(const std::function<void()>& body) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {-1000, "", "pipe failed"};
  // Text still buffered here would be copied by fork and could reach the pipes when body flushes.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    body();
    _exit(0);
  }
  // While the parent keeps a write end open, read never reports end of file and Drain would not
  // return.
  close(out[1]);
  close(err[1]);
  ChildResult r{-1000, "", ""};
  // Both pipes are read while the child runs, so that neither can fill up and stop it.
  std::thread errReader([&] { r.err = Drain(err[0]); });
  r.out = Drain(out[0]);
  errReader.join();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with 3 gives 3, an end by signal 6 gives -6.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return r;
}

std::string Report(int code, const char* place) {
  char text[96];
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", code, place);
  return text;
}
