// Small file helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh directory under TMPDIR, removed with everything in it on destruction. Directories
// a death test's child makes are removed by its parent (see files.cpp).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A new file with bytes in place of whatever file is at path, a read-only one as well: what
// a user who puts another file there gets (writing into a read-only file needs root).
void ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs fn in the working directory dir and restores the previous one afterwards.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::string old_;
};

// Path of the assembled program file `varnok` in the build tree.
std::string AssembledProgramPath();
