// A file layer for tests that wraps another and, at a chosen call, fails that call with an
// injected error or stops the run there as a kill would: the same protocol then runs its
// fault tests over each platform's primitives. Names, error words, Prepare and Unlock
// pass through uncounted.
#pragma once

#include <string>
#include <vector>

#include "base/file_system.h"
#include "support/forwarding_files.h"

class FaultFiles final : public ForwardingFiles {
 public:
  enum class Fault { None, Fail, Kill };
  // Thrown at the call a kill stops at; nothing of the run after it happens.
  struct Killed {};

  explicit FaultFiles(FileSystem& inner) : ForwardingFiles(inner) {}

  // Call number `call` (from 1) fails with error, or the run is killed there.
  void Arm(int call, Fault fault, FsError error = 0);
  int Calls() const { return calls_; }
  // "<number> <primitive> <path>" for every counted call.
  const std::vector<std::string>& Log() const { return log_; }
  // After a kill: what the killed run held open is closed, as its end would close it.
  void Bury();

  FsError Stat(const std::string& path, FsStat& st, const char* place) override;
  CreateResult CreateExclusive(const std::string& path, CreateFor use, FsHandle& handle, FsError& error,
                               const char* place) override;
  FsError Write(FsHandle handle, const void* data, size_t len, size_t& written) override;
  FsError Sync(FsHandle handle) override;
  FsError SyncFolder(const std::string& path) override;
  void Close(FsHandle& handle) override;
  void SetMarks(Replacement& r, int attributes) override;
  FsError KeepOwnership(Replacement& r, const char*& action) override;
  void KeepMarks(Replacement& r) override;
  AsideResult SetAside(const std::string& target, const std::string& backup, FsError& error,
                       const char* place) override;
  FsError Move(const std::string& from, const std::string& to, bool replace, const char* place) override;
  FsError Remove(const std::string& path, RemoveWhat what, const char* place) override;
  FsError ReadWhole(const std::string& path, std::string& content, const char* place) override;
  std::vector<FsHandle> LockFolders(const std::string* paths, size_t count) override;
  JournalTry TakeJournal(const std::string& path, FsHandle& handle, std::string& left, FsError& error,
                         const char* place) override;
  FsError RewriteJournal(FsHandle handle, const std::string& content) override;
  void DropJournal(FsHandle& handle) override;
  FsError List(const std::string& target, std::vector<std::string>& names) override;
  std::string Identity(const std::string& path) override;
  void RemoveStale(const std::string& path, const std::vector<std::string>& named, RemoveWhat what) override;

 private:
  // Counts a call; true when this one is to fail (with error_). A kill throws.
  bool Faulted(const char* primitive, const std::string& path);
  void Opened(FsHandle handle);
  void Closed(FsHandle handle);

  int calls_ = 0;
  int armed_ = 0;
  Fault fault_ = Fault::None;
  FsError error_ = 0;
  bool dead_ = false;
  std::vector<std::string> log_;
  std::vector<FsHandle> open_;
};
