// The file layer: reading a file, and replacing a file as one unit: the new content is
// written into a temporary file beside the target, made durable, and only then put in the
// target's place. Both writers (the rules file and the program file) use it; there is one
// implementation per platform (files_posix.cpp, files_windows.cpp).
//
// Every failure gives the runtime error report, naming the file and the reason (see
// runtime_error.h for when it ends the process); before it, every temporary file still
// pending is removed.
// Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An existing file open for reading.
struct InputFile {
  std::string path;
  const char* place = nullptr;  // place text of the report
  intptr_t handle = -1;
  uint64_t size = 0;

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { CloseInputHandle(handle); }
  static void CloseInputHandle(intptr_t& handle);
};

void OpenInput(InputFile& file, const std::string& path, const char* place);
// The same, but a file that cannot be opened gives false instead of the report.
bool TryOpenInput(InputFile& file, const std::string& path, const char* place);
// Opens path only if it is a regular file, and never waits on a pipe or device: it is looked
// at first, opened so that the open cannot block, and looked at again once open. Not a
// regular file: false with notRegular saying what it is ("a directory"). Any other failure:
// false with notRegular empty and the system's error left for the report.
bool OpenRegularInput(InputFile& file, const std::string& path, const char* place, std::string& notRegular);
// The report of the open that OpenRegularInput has just failed with the system's error.
[[noreturn]] void FailOpenInput(const std::string& path, const char* place);
// Up to len bytes at offset: fewer only where the file ends.
size_t ReadInput(InputFile& file, void* buffer, size_t len, uint64_t offset);
// Exactly len bytes at offset; a file that ends sooner is a disk read error (100).
void ReadInputExactly(InputFile& file, void* buffer, size_t len, uint64_t offset);
// The file from its start: all of it, or limit bytes of a larger one (fewer only where it
// ends sooner than its size said).
std::string ReadUpTo(InputFile& file, uint64_t limit);
void CloseInput(InputFile& file);

// What a replacement may find in the target's place.
enum class TargetKind {
  // A document (RULES.INI): a symbolic link there is replaced by the new file, never
  // followed; a directory or other non-regular file ends the replacement with code 5.
  Document,
  // The program's own file: the new copy keeps its permissions, owner and group. On
  // Windows the running file is set aside before the new copy takes its place.
  ProgramFile,
};

// One replacement under way. Not copyable: the layer keeps track of it until it is
// committed or removed.
struct Replacement {
  std::string target;
  std::string temp;    // the new file while it is pending; empty once committed or removed
  std::string backup;  // during a commit: a second name of the old target, to undo it by
  TargetKind kind = TargetKind::Document;
  const char* place = nullptr;
  bool sync = true;
  // Open until the commit: it holds the temporary file against another editor's sweep.
  intptr_t handle = -1;
  uint32_t mode = 0;  // ProgramFile: the target's metadata, taken at the start
  uint32_t owner = 0;
  uint32_t group = 0;
  // The target as it was when its content was read (FileSignature; empty: there was none).
  // Set at the start; a caller that read the target before sets it to what it saw then.
  // The commit refuses a target that is no longer that file.
  std::string seen;

  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  // A replacement that goes out of scope is no longer under way for the report's clean-up.
  ~Replacement();
};

// Checks the target's place, removes temporary files of this layer's naming that a killed
// run left beside it, and creates a new temporary file (unpredictable name, created
// exclusively, held so that no other run removes it). sync=false skips every flush to disk
// (benchmarks only).
void BeginReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place);
void WriteReplacement(Replacement& r, const void* data, size_t len);
// Writes len bytes of in from offset on into r; a file that ends sooner is error 100.
void CopyIntoReplacement(InputFile& in, Replacement& r, uint64_t offset, uint64_t len);
// DOS attribute bits for the new file, set on it before it is put in place.
void SetReplacementAttributes(Replacement& r, int attributes);
// Writes the new file through to disk: complete, not yet in place.
void FinishReplacement(Replacement& r);
// Puts finished files in their targets' places as one unit: every one, or, if one fails,
// none (those already in place are put back), and the report of the one that failed. A
// journal beside the first target names them all until the last is in place, so that a
// run killed in between is finished at the next start (FinishInterruptedCommits). The
// directories are synced with the renames.
void CommitReplacements(Replacement* const* list, size_t count);
// The same for a single file.
void CommitReplacement(Replacement& r);
// A target that is no longer the file its replacement saw (Replacement::seen) is the report
// of ChangedWhileRead, before anything is renamed. TryCommitReplacements gives false
// instead, with changed naming it, and leaves the replacements pending (to be discarded or
// staged again).
bool TryCommitReplacements(Replacement* const* list, size_t count, std::string& changed);
// Removes the temporary file of every replacement not yet committed.
void DiscardReplacements();

// At start, before anything is read: finishes a commit whose run was killed between its
// renames (journal beside the first target) and removes the temporary files that killed
// runs left beside the targets and beside files whose names begin with one of the stems,
// and on Windows the old program files that earlier Saves set aside while they ran. Files
// of runs still going are left alone, and so is every file that a journal of another
// program file names: its own next start finishes that commit.
void FinishInterruptedCommits(const std::string* targets, size_t count, const std::string* stems = nullptr,
                              size_t stemCount = 0);

// What a path names, not following a link there.
enum class PathKind { Missing, Regular, Link, Directory, Other };
// Any failure to look other than "nothing of that name" gives the report: a file that
// cannot be seen is not taken for one that is not there.
PathKind KindOfPath(const std::string& path, const char* place);
// Both paths name one existing file (under one name or two); a failure to look gives the report.
bool SameFile(const std::string& a, const std::string& b, const char* place);

// DOS file attribute bits.
enum : int { AttrReadOnly = 1, AttrHidden = 2, AttrSystem = 4, AttrArchive = 32 };

// When the program file is checked: at start the report says why the editor needs the
// file writable; at a Save it says what could not be replaced.
enum class CheckTime { Start, Save };
// The file could be replaced by a Save (a regular file, writable, in a directory that
// takes new files); otherwise the report (code 5 for a read-only file or directory).
void CheckReplaceable(const std::string& path, const char* place, CheckTime when);

// Which file is at path, its size and its last write, as one text: two texts differ when
// another program has written or replaced the file in between. Empty when nothing is
// there; a failure to look gives the report.
std::string FileSignature(const std::string& path, const char* place);
// The report (code 75, a temporary failure) for a file that changed while it was read.
[[noreturn]] void ChangedWhileRead(const std::string& path, const char* place);

// The names of the entries in the directory that holds path; a failure gives the report.
std::vector<std::string> NamesBeside(const std::string& path, const char* place);

// Every kept copy of target begins with this: "<target>.bak-".
std::string KeptCopyStem(const std::string& target);
// A free name for a new kept copy of target: the stem, the date and time, and a number if
// that name is taken.
std::string KeptCopyName(const std::string& target, const char* place);
// The kept copies of target beside it (regular files under such names), by path.
std::vector<std::string> KeptCopiesOf(const std::string& target, const char* place);

// The last part of a path, after its last directory separator of this platform.
std::string BaseName(const std::string& path);
// The file name a message shows: after the last '/' or '\\' on every platform.
std::string ShownName(const std::string& path);

// The running program's own file (argument 0 only as a fallback).
std::string OwnProgramPath(const char* argv0);
