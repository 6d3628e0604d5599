// A file layer that hands every primitive to another layer: a test layer derives from it
// and overrides only the primitives it changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/file_system.h"

// Wraps a FileSystem and answers each call by making the same call on the wrapped layer, passing
// arguments and results through unchanged. Output references such as handles, errors and written
// counts are filled in by the wrapped layer directly in the caller's variables. Handles, lock
// tokens and journals therefore come from the wrapped layer, and a derived class that changes one
// half of a pair, such as LockFolders and Unlock, must still give the other half what it expects.
// Calls the wrapped layer makes on itself do not come back through a derived override, because
// they dispatch on the inner object.
class ForwardingFiles : public FileSystem {
 public:
  // Binds to inner without owning it, so inner must outlive this object.
  explicit ForwardingFiles(FileSystem& inner) : inner_(inner) {}

  FsSemantics Semantics() const override { return inner_.Semantics(); }
  std::string Words(FsError error) const override { return inner_.Words(error); }
  int DosCode(FsError error, bool write) const override { return inner_.DosCode(error, write); }
  bool IsNotFound(FsError error) const override { return inner_.IsNotFound(error); }
  FsError DiskFull() const override { return inner_.DiskFull(); }

  std::string Absolute(const std::string& path, const char* place) override { return inner_.Absolute(path, place); }
  std::string FolderOf(const std::string& path, const char* place) override { return inner_.FolderOf(path, place); }
  std::string BaseName(const std::string& path) override { return inner_.BaseName(path); }
  std::string Beside(const std::string& target, const std::string& name) override {
    return inner_.Beside(target, name);
  }
  std::string RandomLetters() override { return inner_.RandomLetters(); }

  void Prepare() override { inner_.Prepare(); }
  FsError Stat(const std::string& path, FsStat& st, const char* place) override { return inner_.Stat(path, st, place); }
  CreateResult CreateExclusive(const std::string& path, CreateFor use, FsHandle& handle, FsError& error,
                               const char* place) override {
    return inner_.CreateExclusive(path, use, handle, error, place);
  }
  // The count in written is separate from the returned error; an override that imitates a short
  // write without calling through has to set both itself.
  FsError Write(FsHandle handle, const void* data, size_t len, size_t& written) override {
    return inner_.Write(handle, data, len, written);
  }
  FsError Sync(FsHandle handle) override { return inner_.Sync(handle); }
  FsError SyncFolder(const std::string& path) override { return inner_.SyncFolder(path); }
  void Close(FsHandle& handle) override { inner_.Close(handle); }
  void SetMarks(Replacement& r, int attributes) override { inner_.SetMarks(r, attributes); }
  FsError KeepOwnership(Replacement& r, const char*& action) override { return inner_.KeepOwnership(r, action); }
  void KeepMarks(Replacement& r) override { inner_.KeepMarks(r); }

  AsideResult SetAside(const std::string& target, const std::string& backup, FsError& error,
                       const char* place) override {
    return inner_.SetAside(target, backup, error, place);
  }
  FsError Move(const std::string& from, const std::string& to, bool replace, const char* place) override {
    return inner_.Move(from, to, replace, place);
  }
  FsError Remove(const std::string& path, RemoveWhat what, const char* place) override {
    return inner_.Remove(path, what, place);
  }
  FsError ReadWhole(const std::string& path, std::string& content, const char* place) override {
    return inner_.ReadWhole(path, content, place);
  }

  // The token is the wrapped layer's own and has to go back to that same layer through Unlock,
  // which takes it by reference and so can change the caller's copy.
  std::vector<FsHandle> LockFolders(const std::string* paths, size_t count) override {
    return inner_.LockFolders(paths, count);
  }
  void Unlock(std::vector<FsHandle>& token) override { inner_.Unlock(token); }
  JournalTry TakeJournal(const std::string& path, FsHandle& handle, std::string& left, FsError& error,
                         const char* place) override {
    return inner_.TakeJournal(path, handle, left, error, place);
  }
  FsError RewriteJournal(FsHandle handle, const std::string& content) override {
    return inner_.RewriteJournal(handle, content);
  }
  void DropJournal(FsHandle& handle) override { inner_.DropJournal(handle); }

  FsError List(const std::string& target, std::vector<std::string>& names) override {
    return inner_.List(target, names);
  }
  std::string Identity(const std::string& path) override { return inner_.Identity(path); }
  void RemoveStale(const std::string& path, const std::vector<std::string>& named, RemoveWhat what) override {
    inner_.RemoveStale(path, named, what);
  }

 protected:
  // Lets a derived layer reach the wrapped primitives although inner_ is private. A call made
  // through it skips the derived layer's own overrides.
  FileSystem& Inner() { return inner_; }

 private:
  // A reference, so it cannot be pointed at another layer later.
  FileSystem& inner_;
};
