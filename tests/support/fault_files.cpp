/*
 * Counts file calls on their way to the wrapped layer and makes one chosen call fail or throw. The
 * counted overrides ask Faulted first and forward only when it returns false, so an injected
 * failure leaves the disk untouched. After a kill, dead_ makes further counted calls throw too.
 * Handles from CreateExclusive and TakeJournal are kept in open_ until closed, so that Bury can
 * close what a killed run still held.
 */
#include "support/fault_files.h"

#include <algorithm>

// The count is not reset, so call is numbered from the construction of the object, not from this
// point.
void FaultFiles::Arm(int call, Fault fault, FsError error) {
  armed_ = call;
  fault_ = fault;
  error_ = error;
}

bool FaultFiles::Faulted(const char* primitive, const std::string& path) {
  // Tested before counting, so the log ends with the call that killed the run, even if code that
  // catches Killed tries more file work.
  if (dead_) throw Killed{};
  ++calls_;
  log_.push_back(std::to_string(calls_) + " " + primitive + " " + path);
  // Equality makes the fault strike once: armed at 3, calls 1 and 2 go through, 3 fails and 4 goes
  // through again.
  if (calls_ != armed_ || fault_ == Fault::None) return false;
  if (fault_ == Fault::Kill) {
    dead_ = true;
    throw Killed{};
  }
  return true;
}

void FaultFiles::Opened(FsHandle handle) {
  if (handle != NoFsHandle) open_.push_back(handle);
}

void FaultFiles::Closed(FsHandle handle) { open_.erase(std::remove(open_.begin(), open_.end(), handle), open_.end()); }

void FaultFiles::Bury() {
  // Goes to Inner() directly, as this class's own Close would erase from open_ during the loop.
  for (FsHandle& handle : open_) Inner().Close(handle);
  open_.clear();
}

FsError FaultFiles::Stat(const std::string& path, FsStat& st, const char* place) {
  return Faulted("Stat", path) ? error_ : Inner().Stat(path, st, place);
}

CreateResult FaultFiles::CreateExclusive(const std::string& path, CreateFor use, FsHandle& handle, FsError& error,
                                         const char* place) {
  if (Faulted("CreateExclusive", path)) {
    error = error_;
    return CreateResult::Failed;
  }
  const CreateResult made = Inner().CreateExclusive(path, use, handle, error, place);
  // Other results leave nothing to close later, so only a created file is tracked.
  if (made == CreateResult::Created) Opened(handle);
  return made;
}

FsError FaultFiles::Write(FsHandle handle, const void* data, size_t len, size_t& written) {
  return Faulted("Write", "") ? error_ : Inner().Write(handle, data, len, written);
}

FsError FaultFiles::Sync(FsHandle handle) { return Faulted("Sync", "") ? error_ : Inner().Sync(handle); }

FsError FaultFiles::SyncFolder(const std::string& path) {
  return Faulted("SyncFolder", path) ? error_ : Inner().SyncFolder(path);
}

// Not a fault point: the end of a killed run closes everything too.
void FaultFiles::Close(FsHandle& handle) {
  // The handle is forgotten first, while it still has its value: the inner Close takes it by
  // reference and may change it.
  Closed(handle);
  Inner().Close(handle);
}

void FaultFiles::SetMarks(Replacement& r, int attributes) {
  // There is no result to carry the error, so an injected failure shows only in the marks not
  // being set.
  if (!Faulted("SetMarks", r.target)) Inner().SetMarks(r, attributes);
}

FsError FaultFiles::KeepOwnership(Replacement& r, const char*& action) {
  if (!Faulted("KeepOwnership", r.target)) return Inner().KeepOwnership(r, action);
  // Inner() is not asked on this path, so the words that go with the error are filled in here.
  action = "keep the permissions of";
  return error_;
}

void FaultFiles::KeepMarks(Replacement& r) {
  if (!Faulted("KeepMarks", r.target)) Inner().KeepMarks(r);
}

AsideResult FaultFiles::SetAside(const std::string& target, const std::string& backup, FsError& error,
                                 const char* place) {
  if (!Faulted("SetAside", target)) return Inner().SetAside(target, backup, error, place);
  error = error_;
  return AsideResult::Failed;
}

FsError FaultFiles::Move(const std::string& from, const std::string& to, bool replace, const char* place) {
  return Faulted("Move", from + " -> " + to) ? error_ : Inner().Move(from, to, replace, place);
}

FsError FaultFiles::Remove(const std::string& path, RemoveWhat what, const char* place) {
  return Faulted("Remove", path) ? error_ : Inner().Remove(path, what, place);
}

FsError FaultFiles::ReadWhole(const std::string& path, std::string& content, const char* place) {
  return Faulted("ReadWhole", path) ? error_ : Inner().ReadWhole(path, content, place);
}

// A failed lock leaves the run unlocked.
std::vector<FsHandle> FaultFiles::LockFolders(const std::string* paths, size_t count) {
  // The log names just the first folder, or an empty path when count is 0, where paths[0] must not
  // be read.
  if (Faulted("LockFolders", count ? paths[0] : "")) return {};
  return Inner().LockFolders(paths, count);
}

JournalTry FaultFiles::TakeJournal(const std::string& path, FsHandle& handle, std::string& left, FsError& error,
                                   const char* place) {
  if (Faulted("TakeJournal", path)) {
    error = error_;
    return JournalTry::Failed;
  }
  const JournalTry found = Inner().TakeJournal(path, handle, left, error, place);
  // Both results come with an open handle, so both are tracked.
  if (found == JournalTry::Taken || found == JournalTry::Left) Opened(handle);
  return found;
}

FsError FaultFiles::RewriteJournal(FsHandle handle, const std::string& content) {
  return Faulted("RewriteJournal", "") ? error_ : Inner().RewriteJournal(handle, content);
}

// A killed run closes its journal without removing it.
void FaultFiles::DropJournal(FsHandle& handle) {
  // dead_ is tested first because Faulted would throw again on a dead run. An injected failure
  // takes the same branch: the journal is closed and the inner DropJournal is not called.
  if (dead_ || Faulted("DropJournal", "")) {
    Close(handle);
    return;
  }
  Closed(handle);
  Inner().DropJournal(handle);
}

FsError FaultFiles::List(const std::string& target, std::vector<std::string>& names) {
  return Faulted("List", target) ? error_ : Inner().List(target, names);
}

std::string FaultFiles::Identity(const std::string& path) {
  return Faulted("Identity", path) ? std::string() : Inner().Identity(path);
}

void FaultFiles::RemoveStale(const std::string& path, const std::vector<std::string>& named, RemoveWhat what) {
  if (!Faulted("RemoveStale", path)) Inner().RemoveStale(path, named, what);
}
