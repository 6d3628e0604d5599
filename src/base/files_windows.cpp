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

#include "base/files.h"
#include "base/files_common.h"
#include "base/runtime_error.h"

namespace {

// A program file set aside by a Save is named <target>.varnok-old-<random part>.tmp.
constexpr const char* AsideMarker = ".varnok-old-";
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

size_t LastSeparator(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // "C:name" names a file in the current directory of drive C.
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') return 1;
  return slash;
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

std::string BaseName(const std::string& path) {
  const size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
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

// Removes a file of ours whatever marks it carries; reports nothing.
bool RemoveFile(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(path.c_str()) != 0;
}

// Removes the regular files beside target named target + marker + random letters + suffix.
void RemoveOwnFiles(const std::string& target, const char* marker) {
  const std::string head = BaseName(target) + marker;
  const std::wstring pattern = SystemPath(target + marker + "*" + TempSuffix, "RemoveFiles");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const std::string name = Narrow(found.cFileName);
    // File names compare without case on Windows.
    if (IsTempName(name, head, true)) RemoveFile(SystemPath(DirectoryPrefix(target) + name, "RemoveFiles"));
  } while (FindNextFileW(search, &found));
  FindClose(search);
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

// Puts from in to's place, clearing a read-only mark on to that would stop the rename.
bool MoveOver(const std::wstring& from, const std::wstring& to) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  const DWORD error = GetLastError();
  const DWORD old = AttributesOf(to);
  if (error != ERROR_ACCESS_DENIED || old == INVALID_FILE_ATTRIBUTES || !(old & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(error);
    return false;
  }
  SetFileAttributesW(to.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  const DWORD again = GetLastError();
  SetFileAttributesW(to.c_str(), old);
  SetLastError(again);
  return false;
}

}  // namespace

bool TryOpenInput(InputFile& file, const std::string& path, const char* place) {
  file.path = path;
  file.place = place;
  const std::wstring wide = SystemPath(path, place);
  // The running program file is mapped by the loader, which lets others read and rename it.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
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
  const std::string dir = DirectoryOf(target);
  FailWrite(place, "create a new file in the directory", dir == "." ? "(the current directory)" : dir, error);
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
  info.FileAttributes = WindowsAttributes(static_cast<int>(r.mode));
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
  HANDLE h = AsHandle(r.handle);
  r.handle = NoHandle;
  if (!CloseHandle(h)) FailWrite(r.place, "write", r.target, GetLastError());
}

void CommitReplacement(Replacement& r) {
  const std::wstring temp = SystemPath(r.temp, r.place), target = SystemPath(r.target, r.place);
  if (r.kind == TargetKind::ProgramFile) {
    // A running program's file takes no writes and no deletion, but a rename: the old
    // file steps aside, the new one takes its name, and the old one goes when it can.
    std::wstring aside;
    for (int attempt = 0; attempt < CreateAttempts && aside.empty(); ++attempt) {
      std::wstring name = SystemPath(r.target + AsideMarker + RandomLetters() + TempSuffix, r.place);
      if (MoveFileExW(target.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) aside = name;
      else if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (aside.empty()) FailWrite(r.place, "replace", r.target, GetLastError());
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
      FailWrite(r.place, "replace", r.target, error);
    }
    RemoveFile(aside);  // fails while the old file runs; the next start removes it
  } else if (!MoveOver(temp, target)) {
    FailWrite(r.place, "replace", r.target, GetLastError());
  }
  UntrackReplacement(&r);
  r.temp.clear();
}

// The write-through move is durable when it returns; a directory has nothing to sync.
void SyncReplacement(Replacement&) {}

void DiscardReplacements() {
  while (Replacement* r = TakePendingReplacement()) {
    CloseHandleOf(r->handle);
    if (!r->temp.empty()) RemoveFile(SystemPath(r->temp, r->place));
    r->temp.clear();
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
  const std::string dir = DirectoryOf(path);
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

void RemoveSetAsideCopies(const std::string& programPath) { RemoveOwnFiles(programPath, AsideMarker); }
