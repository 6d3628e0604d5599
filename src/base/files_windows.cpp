// The file layer on Windows. Paths are UTF-8 outside and UTF-16 towards the system; long
// paths take the \\?\ form. A replacement is put in place by MoveFileExW with
// replace-existing and write-through, which also makes the rename durable. The running
// program file cannot be overwritten but can be renamed: a Save sets it aside first, and
// the next start removes the copy.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/file_system.h"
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

// 0, or the error that stopped the read.
DWORD ReadWhole(HANDLE h, std::string& content) {
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) return GetLastError();
    if (got == 0) return 0;
    content.append(buffer, got);
  }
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

namespace {

// Writes behind an attribute change may set the archive mark again: the marks kept in
// r.mode are set once more after the last write.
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

FsError Result(bool done) { return done ? 0 : static_cast<FsError>(GetLastError()); }

// Every old file steps aside by a rename (that is its backup) before the new one takes its
// name, and goes once all are in place: a running program's file takes no writes and no
// deletion, but a rename; a read-only RULES.INI is renamed without touching its marks; and
// a second name (a hard link) of either keeps its content and marks. The journal, held open
// with no sharing, keeps two editors' commits apart.
class WindowsFiles final : public FileSystem {
 public:
  FsSemantics Semantics() const override {
    FsSemantics how;
    how.asideVacates = true;
    how.closeBeforeMove = true;
    how.journalIsLock = true;
    how.ignoreCase = true;
    return how;
  }

  std::string Words(FsError error) const override { return WindowsErrorWords(error); }
  int DosCode(FsError error, bool write) const override {
    return write ? DosWriteErrorCodeOfWindows(error) : DosErrorCodeOfWindows(error);
  }
  bool IsNotFound(FsError error) const override {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  FsError DiskFull() const override { return ERROR_DISK_FULL; }

  std::string Absolute(const std::string& path, const char* place) override { return ::Absolute(path, place); }
  std::string FolderOf(const std::string& path, const char* place) override { return ::FolderOf(path, place); }
  std::string BaseName(const std::string& path) override { return ::BaseName(path); }
  std::string Beside(const std::string& target, const std::string& name) override {
    return DirectoryPrefix(target) + name;
  }
  std::string RandomLetters() override { return ::RandomLetters(); }

  FsError Stat(const std::string& path, FsStat& st, const char* place) override {
    const std::wstring wide = SystemPath(path, place);
    const DWORD attributes = AttributesOf(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
    st.kind = IsDirectory(attributes)                           ? PathKind::Directory
              : (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? PathKind::Link
                                                                  : PathKind::Regular;
    st.mode = attributes & KnownAttributes;
    st.owner = st.group = 0;
    st.id.clear();
    st.size = st.time = 0;
    // No access asked: another program's open, shared or not, does not stand in the way.
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return IsNotFound(error) ? error : 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
      st.id = std::to_string(info.dwVolumeSerialNumber) + ":" +
              std::to_string((uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
      st.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
      st.time = (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    }
    CloseHandle(h);
    return 0;
  }

  CreateResult CreateExclusive(const std::string& path, CreateFor, FsHandle& handle, FsError& error,
                               const char* place) override {
    HANDLE h = CreateFileW(SystemPath(path, place).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle = FromHandle(h);
      error = 0;
      return CreateResult::Created;
    }
    error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateResult::NameTaken
                                                                       : CreateResult::Failed;
  }

  FsError Write(FsHandle handle, const void* data, size_t len, size_t& written) override {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(len, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(AsHandle(handle), data, chunk, &done, nullptr)) return GetLastError();
    written = done;
    return 0;
  }

  FsError Sync(FsHandle handle) override { return Result(FlushFileBuffers(AsHandle(handle)) != 0); }
  // The write-through moves are durable when they return; a directory has nothing to sync.
  FsError SyncFolder(const std::string&) override { return 0; }
  void Close(FsHandle& handle) override { CloseHandleOf(handle); }

  // On the open file: the handle keeps its write access, and a read-only file can still be
  // moved into place.
  void SetMarks(Replacement& r, int attributes) override {
    r.mode = static_cast<uint32_t>(attributes) & KnownAttributes;
    ApplyAttributes(r);
  }
  FsError KeepOwnership(Replacement&, const char*&) override { return 0; }
  void KeepMarks(Replacement& r) override {
    if (r.mode != 0) ApplyAttributes(r);
  }

  AsideResult SetAside(const std::string& target, const std::string& backup, FsError& error,
                       const char* place) override {
    if (MoveAside(SystemPath(target, place), SystemPath(backup, place))) return AsideResult::Done;
    error = GetLastError();
    return AsideResult::Failed;
  }

  FsError Move(const std::string& from, const std::string& to, bool replace, const char* place) override {
    const std::wstring a = SystemPath(from, place), b = SystemPath(to, place);
    return Result(replace ? MoveOver(a, b) : MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_WRITE_THROUGH) != 0);
  }

  FsError Remove(const std::string& path, RemoveWhat what, const char* place) override {
    const std::wstring wide = SystemPath(path, place);
    return Result(what == RemoveWhat::Aside ? RemoveAside(wide) : RemoveFile(wide));
  }

  FsError ReadWhole(const std::string& path, std::string& content, const char* place) override {
    HANDLE h = CreateFileW(SystemPath(path, place).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    const DWORD error = ::ReadWhole(h, content);
    CloseHandle(h);
    return error;
  }

  std::vector<FsHandle> LockFolders(const std::string*, size_t) override { return {}; }
  void Unlock(std::vector<FsHandle>&) override {}

  // Created with no sharing: holding it open is holding the lock.
  JournalTry TakeJournal(const std::string& journalPath, FsHandle& handle, std::string& left, FsError& error,
                         const char* place) override {
    const std::wstring path = SystemPath(journalPath, place);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle = FromHandle(h);
      return JournalTry::Taken;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      return HeldByAnother(error) ? JournalTry::Held : JournalTry::Failed;
    HANDLE found = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (found == INVALID_HANDLE_VALUE) {
      // Held by a commit under way, or just being removed by one that ended.
      error = GetLastError();
      return HeldByAnother(error) || error == ERROR_ACCESS_DENIED ? JournalTry::Held : JournalTry::Failed;
    }
    FsHandle open = FromHandle(found);
    left.clear();
    if ((error = ::ReadWhole(found, left)) != 0) {
      CloseHandleOf(open);
      return JournalTry::Failed;
    }
    handle = open;
    return JournalTry::Left;
  }

  FsError RewriteJournal(FsHandle handle, const std::string& content) override {
    HANDLE journal = AsHandle(handle);
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(journal, zero, nullptr, FILE_BEGIN)) return GetLastError();
    DWORD written = 0;
    if (!WriteFile(journal, content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
      return GetLastError();
    if (written != content.size()) return ERROR_DISK_FULL;
    return Result(SetEndOfFile(journal) && FlushFileBuffers(journal));
  }

  // Removed once closed (a killed run closes it too, but without this).
  void DropJournal(FsHandle& handle) override {
    if (handle == NoHandle) return;
    FILE_DISPOSITION_INFO gone = {TRUE};
    SetFileInformationByHandle(AsHandle(handle), FileDispositionInfo, &gone, sizeof gone);
    CloseHandleOf(handle);
  }

  FsError List(const std::string& target, std::vector<std::string>& names) override {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(SystemPath(DirectoryPrefix(target) + "*", "RemoveFiles").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    do {
      if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        names.push_back(Narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : error;
  }

  // In the form the candidates take ('\\' for '/'); names compare without case.
  std::string Identity(const std::string& path) override { return ::Absolute(path, "RemoveFiles"); }

  // A file that another run holds open (a live temporary file) cannot be removed.
  void RemoveStale(const std::string& path, const std::vector<std::string>& named, RemoveWhat what) override {
    const std::wstring full = Widen(::Absolute(path, "RemoveFiles"));
    if (std::any_of(named.begin(), named.end(), [&](const std::string& n) {
          return CompareStringOrdinal(Widen(n).c_str(), -1, full.c_str(), -1, TRUE) == CSTR_EQUAL;
        }))
      return;
    const std::wstring wide = SystemPath(path, "RemoveFiles");
    if (what == RemoveWhat::Aside)
      RemoveAside(wide);
    else
      RemoveFile(wide);
  }
};

}  // namespace

FileSystem& PlatformFiles() {
  static WindowsFiles files;
  return files;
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

