// The file layer: reading a file, and replacing a file as one unit: the new content is
// written into a temporary file beside the target, made durable, and only then put in the
// target's place. Both writers (the rules file and the program file) use it; there is one
// implementation per platform (files_posix.cpp, files_windows.cpp).
//
// Every failure ends the program with the runtime error report, naming the file and the
// reason; before the report ends the process, every temporary file still pending is removed.
// Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An existing file open for reading.
struct InputFile {
  std::string path;
  const char* place = nullptr;  // place text of the report
  intptr_t handle = -1;
  uint64_t size = 0;
};

void OpenInput(InputFile& file, const std::string& path, const char* place);
// The same, but a file that cannot be opened gives false instead of the report.
bool TryOpenInput(InputFile& file, const std::string& path, const char* place);
// Up to len bytes at offset: fewer only where the file ends.
size_t ReadInput(InputFile& file, void* buffer, size_t len, uint64_t offset);
// Exactly len bytes at offset; a file that ends sooner is a disk read error (100).
void ReadInputExactly(InputFile& file, void* buffer, size_t len, uint64_t offset);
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
  std::string temp;  // the new file while it is pending; empty once committed or removed
  TargetKind kind = TargetKind::Document;
  const char* place = nullptr;
  bool sync = true;
  intptr_t handle = -1;
  uint32_t mode = 0;  // ProgramFile: the target's metadata, taken at the start
  uint32_t owner = 0;
  uint32_t group = 0;

  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
};

// Checks the target's place, removes temporary files of this layer's naming that a killed
// run left beside it, and creates a new temporary file (unpredictable name, created
// exclusively). sync=false skips every flush to disk (benchmarks only).
void BeginReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place);
void WriteReplacement(Replacement& r, const void* data, size_t len);
// DOS attribute bits for the new file, set on it before it is put in place.
void SetReplacementAttributes(Replacement& r, int attributes);
// Writes the new file through to disk and closes it: complete, not yet in place.
void FinishReplacement(Replacement& r);
// Puts the finished file in the target's place.
void CommitReplacement(Replacement& r);
// Makes a commit durable: syncs the directory that holds the target.
void SyncReplacement(Replacement& r);
// Removes the temporary file of every replacement not yet committed.
void DiscardReplacements();

// DOS file attribute bits.
enum : int { AttrReadOnly = 1, AttrHidden = 2, AttrSystem = 4, AttrArchive = 32 };

// The DOS attribute call on an existing file: acts on a regular file only and follows no
// link; like the DOS call it reports nothing.
void SetFileAttributes(const std::string& name, int attributes);

// When the program file is checked: at start the report says why the editor needs the
// file writable; at a Save it says what could not be replaced.
enum class CheckTime { Start, Save };
// The file could be replaced by a Save (a regular file, writable, in a directory that
// takes new files); otherwise the report (code 5 for a read-only file or directory).
void CheckReplaceable(const std::string& path, const char* place, CheckTime when);

// The running program's own file (argument 0 only as a fallback).
std::string OwnProgramPath(const char* argv0);
// Removes the copies of the program file that earlier Saves set aside (Windows; nothing
// elsewhere).
void RemoveSetAsideCopies(const std::string& programPath);
