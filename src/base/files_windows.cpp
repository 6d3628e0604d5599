// The file layer on Windows. Paths are UTF-8 outside and UTF-16 towards the system; long
// paths take the \\?\ form. A replacement is put in place by MoveFileExW with
// replace-existing and write-through, which also makes the rename durable. The running
// program file cannot be overwritten but can be renamed: a Save sets it aside first, and
// the next start removes the copy.
#include <windows.h>
#undef SetFileAttributes  // the layer's own function, not the system's macro

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/files_common.h"
#include "base/runtime_error.h"

size_t LastSeparator(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // "C:name" names a file in the current directory of drive C.
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') return 1;
  return slash;
}

namespace {

// Beyond this length a path needs the \\?\ form (CreateDirectoryW's limit, the lowest).
constexpr size_t ShortPathLimit = MAX_PATH - 12;
constexpr DWORD KnownAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }
constexpr intptr_t NoHandle = -1;  // INVALID_HANDLE_VALUE

[[noreturn]] void Fail(const char* place, const char* action, const std::string& path, DWORD error) {
  RuntimeError(DosErrorCodeOfWindows(error), place,
               std::string("cannot ") + action + " " + path + ": " + WindowsErrorWords(error));
}

[[noreturn]] void FailWrite(const char* place, const char* action, const std::string& path, DWORD error) {
  RuntimeError(DosWriteErrorCodeOfWindows(error), place,
               std::string("cannot ") + action + " " + path + ": " + WindowsErrorWords(error));
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

bool HasLongPrefix(const std::wstring& path) { return path.rfind(L"\\\\?\\", 0) == 0; }

// The UTF-16 path for the system calls: short paths as they are, long ones made absolute
// and given the \\?\ (or \\?\UNC\) form, which takes no relative parts and no '/'.
std::wstring SystemPath(const std::string& path, const char* place) {
  std::wstring wide = Widen(path);
  if (wide.empty() && !path.empty())
    RuntimeError(ErrPathNotFound, place, "cannot use the path " + path + ": it is not valid UTF-8");
  if (wide.size() < ShortPathLimit || HasLongPrefix(wide)) return wide;
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) Fail(place, "use the path", path, GetLastError());
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) Fail(place, "use the path", path, GetLastError());
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string DirectoryOf(const std::string& path) {
  const size_t at = LastSeparator(path);
  if (at == std::string::npos) return ".";
  if (at == 0 || (at == 2 && path[1] == ':') || (at == 1 && path[1] == ':')) return path.substr(0, at + 1);
  return path.substr(0, at);
}

// The directory part as it prefixes a name in it: "" for the current directory.
std::string DirectoryPrefix(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string RandomLetters() {
  uint8_t bytes[TempRandomChars];
  try {
    std::random_device source;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(source());
  } catch (...) {
    // No entropy source: the exclusive create still keeps the name ours.
    unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    for (uint8_t& b : bytes) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<uint8_t>(seed >> 33);
    }
  }
  return TempLetters(bytes);
}

// Removes a file of ours whatever marks it carries; reports nothing. A file that another
// run holds open (a live temporary file) cannot be removed and keeps its marks.
bool RemoveFile(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(path.c_str()) != 0;
}

bool RemoveAside(const std::wstring& path);

std::string Absolute(const std::string& path, const char* place) {
  const std::wstring wide = SystemPath(path, place);
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return path;
  full.resize(got);
  return Narrow(full);
}

// The directory that holds path, by its absolute name: every message names a folder so.
std::string FolderOf(const std::string& path, const char* place) { return Absolute(DirectoryOf(path), place); }

std::string ReadWhole(HANDLE h) {
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  return content;
}

// Calls each with the name of every regular file that the wildcard pattern finds, until
// each gives false.
template <typename Each>
void ForEachFile(const std::string& pattern, Each each) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(SystemPath(pattern, "RemoveFiles").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (!each(Narrow(found.cFileName))) break;
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The files that the journals beside target name, as full paths: commits of other program
// files killed between their renames, which their own next starts finish. False when one
// cannot be read (a commit under way holds its journal): then no file may be taken for a
// leftover.
bool JournalNamedFiles(const std::string& target, std::vector<std::wstring>& named) {
  bool readable = true;
  for (const char* tail : {"", UndoSuffix}) {
    ForEachFile(DirectoryPrefix(target) + "*" + JournalMarker + tail, [&](const std::string& name) {
      if (!IsJournalName(name, true)) return true;
      HANDLE h = CreateFileW(SystemPath(DirectoryPrefix(target) + name, "RemoveFiles").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        readable = GetLastError() == ERROR_FILE_NOT_FOUND;  // finished meanwhile
        return readable;
      }
      std::vector<std::string> files;
      AddJournalFiles(ReadWhole(h), files);
      CloseHandle(h);
      // In the form the candidates take ('\\' for '/').
      for (const std::string& f : files) named.push_back(Widen(Absolute(f, "RemoveFiles")));
      return true;
    });
  }
  return readable;
}

// Removes what killed runs left beside target: the regular files that pattern (beside
// target) finds and match accepts, that no running editor holds open and that no journal
// there names. aside: old files set aside by a commit, removed as such.
template <typename Match>
void RemoveOwnFiles(const std::string& target, const std::string& pattern, Match match, bool aside) {
  std::vector<std::string> candidates;
  ForEachFile(pattern, [&](const std::string& name) {
    if (match(name)) candidates.push_back(name);
    return true;
  });
  std::vector<std::wstring> named;
  if (candidates.empty() || !JournalNamedFiles(target, named)) return;
  for (const std::string& name : candidates) {
    const std::string path = DirectoryPrefix(target) + name;
    const std::wstring full = Widen(Absolute(path, "RemoveFiles"));
    if (std::any_of(named.begin(), named.end(), [&](const std::wstring& n) {
          return CompareStringOrdinal(n.c_str(), -1, full.c_str(), -1, TRUE) == CSTR_EQUAL;
        }))
      continue;
    const std::wstring wide = SystemPath(path, "RemoveFiles");
    if (aside) RemoveAside(wide); else RemoveFile(wide);
  }
}

// Removes the regular files beside target named target + marker + random letters + suffix.
void RemoveOwnFiles(const std::string& target, const char* marker) {
  const std::string head = BaseName(target) + marker;
  // File names compare without case on Windows.
  RemoveOwnFiles(target, target + marker + "*" + TempSuffix,
                 [&](const std::string& name) { return IsTempName(name, head, true); },
                 std::strcmp(marker, AsideMarker) == 0);
}

DWORD AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool IsDirectory(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The DOS attribute word is the Windows one for these four bits; none set is "normal".
DWORD WindowsAttributes(int attributes) {
  const DWORD bits = static_cast<DWORD>(attributes) & KnownAttributes;
  return bits ? bits : FILE_ATTRIBUTE_NORMAL;
}

void CloseHandleOf(intptr_t& handle) {
  if (handle != NoHandle) CloseHandle(AsHandle(handle));
  handle = NoHandle;
}

// Another program has the file open: virus scanners and indexers let go within moments.
bool HeldByAnother(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }
constexpr int HoldRetries = 50;
constexpr DWORD HoldRetryMs = 20;  // about a second in all

// Calls once until it succeeds, or fails for another reason than a file that another
// program holds, or about a second has passed; once sets its error on failure, and the
// last error is left set.
template <typename Once>
bool TryWhileHeld(Once once) {
  for (int attempt = 0;; ++attempt) {
    DWORD error = 0;
    if (once(error)) return true;
    if (!HeldByAnother(error) || attempt >= HoldRetries) {
      SetLastError(error);
      return false;
    }
    Sleep(HoldRetryMs);
  }
}

// A file that another program holds open without sharing its deletion cannot be replaced
// (the system says "access denied"): an open for deletion tells it by a sharing violation.
bool HeldOpen(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return HeldByAnother(GetLastError());
}

// Puts from in to's place, clearing a read-only mark on to that would stop the rename at the
// moment of the rename, and putting it back if the rename fails. A file held by another
// program is tried again for about a second.
bool MoveOver(const std::wstring& from, const std::wstring& to) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  return TryWhileHeld([&](DWORD& error) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    error = GetLastError();
    const DWORD old = AttributesOf(to);
    if (error == ERROR_ACCESS_DENIED && old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesW(to.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
      if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
      error = GetLastError();
      SetFileAttributesW(to.c_str(), old);
    }
    if (error == ERROR_ACCESS_DENIED && HeldOpen(to)) error = ERROR_SHARING_VIOLATION;
    return false;
  });
}

// Renames an old file out of its target's place, leaving its marks alone (a read-only file
// can be renamed); a file held by another program is tried again for about a second.
bool MoveAside(const std::wstring& from, const std::wstring& to) {
  return TryWhileHeld([&](DWORD& error) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && HeldOpen(from)) error = ERROR_SHARING_VIOLATION;
    return false;
  });
}

// Removes an old file set aside by a commit. A read-only one loses its mark only for the
// removal: the mark is put back through a handle, so that a second name of the file (a
// hard link) keeps it. Fails while a set-aside program file runs.
bool RemoveAside(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  const DWORD old = AttributesOf(path);
  if (GetLastError() != ERROR_ACCESS_DENIED || old == INVALID_FILE_ATTRIBUTES || !(old & FILE_ATTRIBUTE_READONLY))
    return false;
  // Opened once writable: Wine takes no marks through a handle to a read-only file.
  SetFileAttributesW(path.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool removed = DeleteFileW(path.c_str()) != 0;
  if (!removed) SetFileAttributesW(path.c_str(), old);
  if (h != INVALID_HANDLE_VALUE) {
    FILE_BASIC_INFO info = {};
    if (removed && GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
      info.FileAttributes = old;
      SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info);
    }
    CloseHandle(h);
  }
  return removed;
}

bool Exists(const std::wstring& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

// The journal of a commit: created with no sharing and held open for the whole commit, which
// makes it the lock that keeps two editors' commits apart. One left by a killed run (no one
// holds it) is finished or undone first. Returns the open journal, or INVALID_HANDLE_VALUE
// with the error kept.
void ApplyJournal(HANDLE journal, const char* place);

HANDLE TakeJournal(const std::wstring& path, const char* place) {
  for (int attempt = 0;; ++attempt) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      HANDLE left = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (left != INVALID_HANDLE_VALUE) {
        ApplyJournal(left, place);
        continue;
      }
      // Held by a commit under way, or just being removed by one that ended.
      const DWORD busy = GetLastError();
      if (!HeldByAnother(busy) && busy != ERROR_ACCESS_DENIED) return INVALID_HANDLE_VALUE;
    } else if (!HeldByAnother(error)) {
      return INVALID_HANDLE_VALUE;
    }
    // Another editor commits: it is done within moments.
    if (attempt >= HoldRetries * 5) return INVALID_HANDLE_VALUE;
    Sleep(HoldRetryMs);
  }
}

// Removes an open journal once it is closed (a killed run closes it too, but without this).
void DropJournal(HANDLE journal) {
  FILE_DISPOSITION_INFO gone = {TRUE};
  SetFileInformationByHandle(journal, FileDispositionInfo, &gone, sizeof gone);
  CloseHandle(journal);
}

bool WriteJournal(HANDLE journal, const std::string& content) {
  LARGE_INTEGER zero = {};
  if (!SetFilePointerEx(journal, zero, nullptr, FILE_BEGIN)) return false;
  DWORD written = 0;
  return WriteFile(journal, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
         written == content.size() && SetEndOfFile(journal) && FlushFileBuffers(journal);
}

// Finishes (forward) or undoes the commit that a left journal names, then removes it.
void ApplyJournal(HANDLE journal, const char* place) {
  const std::string content = ReadWhole(journal);
  std::vector<JournalEntry> entries;
  bool forward = true;
  if (DecodeJournal(content, entries, forward)) {
    for (const JournalEntry& e : entries) {
      const std::wstring target = SystemPath(e.target, place), temp = SystemPath(e.temp, place);
      if (forward) {
        if (!Exists(temp)) continue;
        // As the commit does: the old file steps aside first (a running program file can
        // be renamed, not replaced).
        if (!e.backup.empty() && !Exists(SystemPath(e.backup, place)) && Exists(target))
          MoveFileExW(target.c_str(), SystemPath(e.backup, place).c_str(), MOVEFILE_WRITE_THROUGH);
        MoveOver(temp, target);
      } else {
        if (!e.backup.empty() && Exists(SystemPath(e.backup, place))) MoveOver(SystemPath(e.backup, place), target);
        RemoveFile(temp);
      }
    }
    for (const JournalEntry& e : entries)
      if (!e.backup.empty()) RemoveAside(SystemPath(e.backup, place));
  }
  DropJournal(journal);
}

}  // namespace

bool TryOpenInput(InputFile& file, const std::string& path, const char* place) {
  file.path = path;
  file.place = place;
  const std::wstring wide = SystemPath(path, place);
  // The running program file is mapped by the loader, which lets others read and rename it.
  // A file held by another program is tried again for about a second.
  HANDLE h = INVALID_HANDLE_VALUE;
  const bool opened = TryWhileHeld([&](DWORD& error) {
    h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = GetLastError();
    return h != INVALID_HANDLE_VALUE;
  });
  if (!opened) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    Fail(place, "open", path, error);
  }
  file.handle = FromHandle(h);
  file.size = static_cast<uint64_t>(size.QuadPart);
  return true;
}

bool OpenRegularInput(InputFile& file, const std::string& path, const char* place, std::string& notRegular) {
  notRegular.clear();
  file.path = path;
  file.place = place;
  const std::wstring wide = SystemPath(path, place);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    notRegular = "a directory";
    return false;
  }
  if (!TryOpenInput(file, path, place)) return false;
  // A device name (CON, COM1) or a named pipe opens as something other than a disk file.
  if (GetFileType(AsHandle(file.handle)) != FILE_TYPE_DISK) {
    CloseInput(file);
    notRegular = "a device or pipe";
    SetLastError(0);
    return false;
  }
  return true;
}

void FailOpenInput(const std::string& path, const char* place) { Fail(place, "open", path, GetLastError()); }

void OpenInput(InputFile& file, const std::string& path, const char* place) {
  if (!TryOpenInput(file, path, place)) Fail(place, "open", path, GetLastError());
}

size_t ReadInput(InputFile& file, void* buffer, size_t len, uint64_t offset) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < len) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(len - done, 1u << 30));
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!ReadFile(AsHandle(file.handle), p + done, chunk, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      Fail(file.place, "read", file.path, error);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void InputFile::CloseInputHandle(intptr_t& handle) { CloseHandleOf(handle); }

void CloseInput(InputFile& file) { CloseHandleOf(file.handle); }

void BeginReplacement(Replacement& r, const std::string& target, TargetKind kind, bool sync,
                      const char* place) {
  ResetReplacement(r, target, kind, sync, place);

  const std::wstring wideTarget = SystemPath(target, place);
  const DWORD attributes = AttributesOf(wideTarget);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (IsDirectory(attributes)) RuntimeError(ErrAccessDenied, place, "cannot replace " + target + ": it is a directory");
    // A link in a document's place is replaced, never followed; the program file is a file.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && kind == TargetKind::ProgramFile)
      RuntimeError(ErrAccessDenied, place, "cannot replace " + target + ": it is not a regular file");
    // The program copy keeps the file's marks.
    if (kind == TargetKind::ProgramFile) r.mode = attributes & KnownAttributes;
  } else {
    const DWORD error = GetLastError();
    if (kind == TargetKind::ProgramFile || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
      Fail(place, "replace", target, error);
  }

  RemoveOwnFiles(target, TempMarker);
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    std::string name = target + TempMarker + RandomLetters() + TempSuffix;
    HANDLE h = CreateFileW(SystemPath(name, place).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      r.temp = std::move(name);
      r.handle = FromHandle(h);
      TrackReplacement(&r);
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  const DWORD error = GetLastError();
  FailWrite(place, "create a new file in the directory", FolderOf(target, place), error);
}

void WriteReplacement(Replacement& r, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(len, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(AsHandle(r.handle), p, chunk, &written, nullptr))
      FailWrite(r.place, "write", r.target, GetLastError());
    if (written == 0) RuntimeError(ErrDiskWrite, r.place, "cannot write " + r.target + ": the disk is full");
    p += written;
    len -= written;
  }
}

namespace {

void ApplyAttributes(Replacement& r) {
  FILE_BASIC_INFO info = {};
  if (!GetFileInformationByHandleEx(AsHandle(r.handle), FileBasicInfo, &info, sizeof info)) return;
  // Wine keeps hidden and system where only a writable file takes them: those go first.
  const DWORD marks = WindowsAttributes(static_cast<int>(r.mode));
  if ((marks & FILE_ATTRIBUTE_READONLY) && (marks & ~FILE_ATTRIBUTE_READONLY)) {
    info.FileAttributes = marks & ~FILE_ATTRIBUTE_READONLY;
    (void)SetFileInformationByHandle(AsHandle(r.handle), FileBasicInfo, &info, sizeof info);
  }
  info.FileAttributes = marks;
  (void)SetFileInformationByHandle(AsHandle(r.handle), FileBasicInfo, &info, sizeof info);
}

}  // namespace

// On the open file: the handle keeps its write access, and a read-only file can still be
// moved into place. Kept in mode, to be set again once the last byte is written.
void SetReplacementAttributes(Replacement& r, int attributes) {
  r.mode = static_cast<uint32_t>(attributes) & KnownAttributes;
  ApplyAttributes(r);
}

void FinishReplacement(Replacement& r) {
  if (r.sync && !FlushFileBuffers(AsHandle(r.handle))) FailWrite(r.place, "write", r.target, GetLastError());
  // Writes behind the attribute change may have set the archive mark again.
  if (r.mode != 0) ApplyAttributes(r);
  // The handle stays open until the commit: an open file cannot be removed by another
  // editor's sweep.
}

namespace {

// Puts back what the commit replaced before entry failed, newest first, and removes every
// backup; reports nothing.
void UndoCommit(Replacement* const* list, size_t count, size_t failed, HANDLE journal,
                const std::vector<JournalEntry>& entries) {
  // From here a killed run is undone at the next start, not finished.
  WriteJournal(journal, EncodeJournal(entries, false));
  for (size_t i = failed; i-- > 0;) {
    Replacement& r = *list[i];
    if (!r.backup.empty()) MoveOver(SystemPath(r.backup, r.place), SystemPath(r.target, r.place));
  }
  for (size_t i = 0; i < count; ++i) {
    if (!list[i]->backup.empty()) RemoveAside(SystemPath(list[i]->backup, list[i]->place));
    list[i]->backup.clear();
  }
  DropJournal(journal);
}

}  // namespace

// Every old file steps aside by a rename (that is its backup) before the new one takes its
// name, and goes once all are in place: a running program's file takes no writes and no
// deletion, but a rename; a read-only RULES.INI is renamed without touching its marks; and
// a second name (a hard link) of either keeps its content and marks.
void CommitReplacements(Replacement* const* list, size_t count) {
  if (count == 0) return;
  Replacement& first = *list[0];
  HANDLE journal = TakeJournal(SystemPath(JournalPath(first.target), first.place), first.place);
  if (journal == INVALID_HANDLE_VALUE) FailWrite(first.place, "replace", first.target, GetLastError());
  std::vector<JournalEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    r.backup.clear();
    if (Exists(SystemPath(r.target, r.place)))
      r.backup = Absolute(r.target + AsideMarker + RandomLetters() + TempSuffix, r.place);
    entries.push_back({Absolute(r.target, r.place), Absolute(r.temp, r.place), r.backup});
  }
  if (!WriteJournal(journal, EncodeJournal(entries, true))) {
    const DWORD error = GetLastError();
    DropJournal(journal);
    FailWrite(first.place, "replace", first.target, error);
  }
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    const std::wstring temp = SystemPath(r.temp, r.place), target = SystemPath(r.target, r.place);
    CloseHandleOf(r.handle);
    const bool aside = r.backup.empty() || MoveAside(target, SystemPath(r.backup, r.place));
    const bool ok = aside && MoveOver(temp, target);
    if (!ok) {
      const DWORD error = GetLastError();
      // This one's own old file first: it goes back to its name.
      if (aside && !r.backup.empty())
        MoveFileExW(SystemPath(r.backup, r.place).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
      UndoCommit(list, count, i, journal, entries);
      FailWrite(r.place, "replace", r.target, error);
    }
    UntrackReplacement(&r);
    r.temp.clear();
  }
  // The write-through moves are durable when they return; a directory has nothing to sync.
  for (size_t i = 0; i < count; ++i) {
    Replacement& r = *list[i];
    if (!r.backup.empty()) RemoveAside(SystemPath(r.backup, r.place));  // the next start removes a running one
    r.backup.clear();
  }
  DropJournal(journal);
}

void CommitReplacement(Replacement& r) {
  Replacement* list[] = {&r};
  CommitReplacements(list, 1);
}

void DiscardReplacements() {
  while (Replacement* r = TakePendingReplacement()) {
    CloseHandleOf(r->handle);
    if (!r->temp.empty()) RemoveFile(SystemPath(r->temp, r->place));
    r->temp.clear();
  }
}

void FinishInterruptedCommits(const std::string* targets, size_t count, const std::string* stems,
                              size_t stemCount) {
  if (count == 0) return;
  constexpr const char* place = "LoadSettings";
  HANDLE journal = TakeJournal(SystemPath(JournalPath(targets[0]), place), place);
  if (journal != INVALID_HANDLE_VALUE) DropJournal(journal);
  for (size_t i = 0; i < count; ++i) {
    RemoveOwnFiles(targets[i], TempMarker);
    RemoveOwnFiles(targets[i], AsideMarker);
  }
  for (size_t i = 0; i < stemCount; ++i) {
    const std::string stem = BaseName(stems[i]);
    RemoveOwnFiles(stems[i], stems[i] + "*" + TempMarker + "*" + TempSuffix,
                   [&](const std::string& name) { return IsTempNameUnder(name, stem, true); }, false);
  }
}

void SetFileAttributes(const std::string& name, int attributes) {
  const std::wstring wide = SystemPath(name, "SetFileAttributes");
  const DWORD old = AttributesOf(wide);
  if (old == INVALID_FILE_ATTRIBUTES || (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) return;
  (void)SetFileAttributesW(wide.c_str(), WindowsAttributes(attributes));
}

void CheckReplaceable(const std::string& path, const char* place, CheckTime when) {
  const std::wstring wide = SystemPath(path, place);
  const DWORD attributes = AttributesOf(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail(place, "open", path, GetLastError());
  const std::string why = "cannot replace " + path + ": ";
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    RuntimeError(ErrAccessDenied, place, why + "it is not a regular file");
  const std::string dir = FolderOf(path, place);
  if (attributes & FILE_ATTRIBUTE_READONLY)
    RuntimeError(ErrAccessDenied, place, RefusalWords(path, Refusal::ReadOnly, when, "", dir));
  // A Save renames the file: that takes the right to delete it.
  HANDLE h = CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED) Fail(place, "replace", path, error);
    RuntimeError(ErrAccessDenied, place, RefusalWords(path, Refusal::NotYours, when, "another user", dir));
  }
  CloseHandle(h);
  // The directory must take a new file: a probe that is gone when closed.
  const std::string probe = path + TempMarker + RandomLetters() + TempSuffix;
  h = CreateFileW(SystemPath(probe, place).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
      RuntimeError(ErrAccessDenied, place, RefusalWords(path, Refusal::Directory, when, "", dir));
    Fail(place, "create a new file in the directory", dir, error);
  }
  CloseHandle(h);
  RemoveFile(SystemPath(probe, place));
}

PathKind KindOfPath(const std::string& path, const char* place) {
  const DWORD attributes = AttributesOf(SystemPath(path, place));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PathKind::Missing;
    Fail(place, "look at", path, error);
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Directory;
  return (attributes & FILE_ATTRIBUTE_DEVICE) ? PathKind::Other : PathKind::Regular;
}

bool SameFile(const std::string& a, const std::string& b, const char* place) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::string* paths[] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    HANDLE h = CreateFileW(SystemPath(*paths[i], place).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
      Fail(place, "look at", *paths[i], error);
    }
    const bool got = GetFileInformationByHandle(h, &info[i]) != 0;
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (!got) Fail(place, "look at", *paths[i], error);
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string OwnProgramPath(const char* argv0) {
  // The buffer grows until the whole path fits (long paths go past MAX_PATH).
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) break;
    if (n < buffer.size()) {
      buffer.resize(n);
      return Narrow(buffer);
    }
    if (buffer.size() >= 32768 * 2) break;
    buffer.resize(buffer.size() * 2);
  }
  return argv0 ? argv0 : "";
}

