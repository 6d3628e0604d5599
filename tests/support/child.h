// Runs a piece of the program in a forked child, where the runtime error report may end
// the process, and hands back what it said.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
  int status;  // exit code, or -signal
  std::string out, err;
};

// Runs body in a child with standard output and standard error captured; a body that
// returns exits 0.
ChildResult RunInChild(const std::function<void()>& body);

// "Runtime error NNN at PLACE." and CR LF, as the report writes it.
std::string Report(int code, const char* place);
