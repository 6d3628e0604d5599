// The Windows file layer and the rules writer on it: real Windows attributes, Unicode and
// long paths, the set-aside program file, and the DOS codes of Windows' errors.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/runtime_error.h"
#include "rule_files/rules_writer.h"
#include "rules/tables.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) { return fs::u8path(utf8).wstring(); }

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The \\?\ form of a path, which the system takes at any length.
std::wstring LongForm(const std::string& utf8) {
  return L"\\\\?\\" + fs::absolute(fs::u8path(utf8)).make_preferred().wstring();
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

// Wine shows every regular file with the archive mark, so only these three are checked.
constexpr DWORD RulesMarks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The directory's entries, read with the system's own calls (also beyond MAX_PATH).
std::vector<std::string> Entries(const std::string& dir) {
  const std::wstring pattern = LongForm(dir) + L"\\*";
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {"(cannot list " + dir + ")"};
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(fs::path(name)));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void Replace(const std::string& target, TargetKind kind, const std::string& text, int attributes = 0) {
  Replacement r;
  BeginReplacement(r, target, kind, true, "Test");
  WriteReplacement(r, text.data(), text.size());
  if (attributes) SetReplacementAttributes(r, attributes);
  FinishReplacement(r);
  CommitReplacement(r);
}

std::string ReadAll(const std::string& path) {
  InputFile in;
  OpenInput(in, path, "Test");
  std::string text(static_cast<size_t>(in.size), '\0');
  ReadInputExactly(in, text.data(), text.size(), 0);
  CloseInput(in);
  return text;
}

TEST(WindowsRules, SavesLeaveReadOnlyHiddenSystemAndReplaceThem) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  RestoreDefaults();
  WriteRules();
  const DWORD first = Attributes(dir.file(RulesFileName));
  ASSERT_NE(first, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(first & RulesMarks, RulesMarks);
  const Bytes before = ReadFileBytes(dir.file(RulesFileName));

  VehicleTable[2].Cost = 900;
  WriteRules();
  EXPECT_EQ(Attributes(dir.file(RulesFileName)) & RulesMarks, RulesMarks);
  const std::string after = ReadFileText(dir.file(RulesFileName));
  EXPECT_NE(after.find("[1TNK]\r\nAmmo="), std::string::npos);
  EXPECT_NE(after.find("Cost=900\r\n"), std::string::npos);
  EXPECT_EQ(after.size(), before.size() + 0);  // "Cost=900" and the default "Cost=700" alike long
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{RulesFileName});
  RestoreDefaults();
}

// Without the archive step first: the layer itself gets past the read-only mark.
TEST(WindowsFiles, ReadOnlyHiddenTargetIsStillReplaced) {
  TempDir dir;
  const std::string target = dir.file("RULES.INI");
  Replace(target, TargetKind::Document, "old\r\n", AttrReadOnly | AttrHidden | AttrSystem);
  ASSERT_EQ(Attributes(target) & RulesMarks, RulesMarks);
  Replace(target, TargetKind::Document, "new\r\n", AttrReadOnly | AttrHidden);
  EXPECT_EQ(ReadAll(target), "new\r\n");
  EXPECT_EQ(Attributes(target) & RulesMarks, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"RULES.INI"});
}

// Non-ASCII letters in a path far beyond MAX_PATH.
TEST(WindowsFiles, UnicodeAndLongPaths) {
  TempDir dir;
  std::string deep = dir.path();
  const std::string part = "\xC3\x84pfel-\xC3\x9F-\xE6\x97\xA5\xE6\x9C\xAC-0123456789abcdefghij";
  while (deep.size() < 400) {
    deep += "/" + part;
    ASSERT_TRUE(CreateDirectoryW(LongForm(deep).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS)
        << deep;
  }
  const std::string target = deep + "/RULES-\xC3\xA9t\xC3\xA9.INI";
  Replace(target, TargetKind::Document, "first\r\n");
  Replace(target, TargetKind::Document, "second\r\n");
  EXPECT_EQ(ReadAll(target), "second\r\n");
  CheckReplaceable(target, "Test", CheckTime::Save);  // returns: a writable file in a writable directory
  EXPECT_EQ(Entries(deep), std::vector<std::string>{"RULES-\xC3\xA9t\xC3\xA9.INI"});

  // The test directory's own clean-up stops at MAX_PATH: the deep part goes here.
  EXPECT_TRUE(DeleteFileW(LongForm(target).c_str()));
  for (; deep.size() > dir.path().size(); deep.resize(deep.rfind('/')))
    EXPECT_TRUE(RemoveDirectoryW(LongForm(deep).c_str())) << deep;
}

TEST(WindowsFiles, ProgramFileIsSetAsideAndTheCopyRemovedLater) {
  TempDir dir;
  const std::string program = dir.file("varnok.exe");
  WriteFileBytes(program, Bytes{'M', 'Z', 1, 2, 3});
  Replace(program, TargetKind::ProgramFile, "MZ new");
  EXPECT_EQ(ReadAll(program), "MZ new");
  // Nothing runs from this file, so the set-aside copy is gone at once.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"varnok.exe"});

  // Copies left by Saves of a running program go at the next start; others stay.
  const std::vector<std::string> names = {"varnok.exe.varnok-old-Ab3dE6gH.tmp", "varnok.exe.varnok-old-x.tmp",
                                          "other.exe.varnok-old-Ab3dE6gH.tmp"};
  for (const std::string& name : names) WriteFileBytes(dir.file(name), Bytes{1});
  SetFileAttributesW(Wide(dir.file(names[0])).c_str(), FILE_ATTRIBUTE_READONLY);
  FinishInterruptedCommits(&program, 1);
  EXPECT_EQ(Entries(dir.path()),
            (std::vector<std::string>{"other.exe.varnok-old-Ab3dE6gH.tmp", "varnok.exe", "varnok.exe.varnok-old-x.tmp"}));
}

// RULES.INI as a second name of another file, left read-only: the Save replaces only the
// name RULES.INI; the other name keeps its content and its read-only mark.
TEST(WindowsFiles, AHardLinkedReadOnlyRulesFileKeepsItsOtherNameAndItsMark) {
  TempDir dir;
  const std::string other = dir.file("game.ini"), rules = dir.file("RULES.INI");
  WriteFileBytes(other, Bytes{'[', 'X', ']'});
  ASSERT_TRUE(CreateHardLinkW(Wide(rules).c_str(), Wide(other).c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW(Wide(other).c_str(), FILE_ATTRIBUTE_READONLY));
  Replace(rules, TargetKind::Document, "new\r\n", AttrReadOnly | AttrHidden | AttrSystem);
  EXPECT_EQ(ReadAll(rules), "new\r\n");
  EXPECT_EQ(ReadAll(other), "[X]");
  EXPECT_EQ(Attributes(other) & RulesMarks, DWORD{FILE_ATTRIBUTE_READONLY});
  EXPECT_EQ(Attributes(rules) & RulesMarks, RulesMarks);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"RULES.INI", "game.ini"}));
  SetFileAttributesW(Wide(other).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, OwnProgramPathIsThisTestProgram) {
  const std::string path = OwnProgramPath(nullptr);
  EXPECT_TRUE(fs::exists(fs::u8path(path))) << path;
  EXPECT_EQ(Utf8(fs::u8path(path).filename()), "windows_files_test.exe");
}

// Windows' own error codes reach the report as their DOS codes.
TEST(WindowsFiles, FailuresEndWithTheirDosCodes) {
  TempDir dir;
  const std::string readOnly = dir.file("varnok.exe");
  WriteFileBytes(readOnly, Bytes{'M', 'Z'});
  SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
  InputFile in;
  EXPECT_EXIT(OpenInput(in, dir.file("absent.exe"), "Test"), ::testing::ExitedWithCode(ErrFileNotFound), "");
  EXPECT_EXIT(OpenInput(in, dir.file("absent/varnok.exe"), "Test"), ::testing::ExitedWithCode(ErrPathNotFound), "");
  EXPECT_EXIT(CheckReplaceable(readOnly, "Test", CheckTime::Save), ::testing::ExitedWithCode(ErrAccessDenied), "read-only");
  EXPECT_EXIT(Replace(dir.path(), TargetKind::Document, "x"), ::testing::ExitedWithCode(ErrAccessDenied),
              "directory");
  SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program holds the file open and shares nothing (a virus scanner, the game): reading
// it and replacing it are tried again for about a second, so a hold that ends within that
// time costs nothing; a longer one fails with the sharing violation's code and words.
TEST(WindowsFiles, AFileHeldByAnotherProgramIsTriedAgainForAboutASecond) {
  TempDir dir;
  const std::string target = dir.file("RULES.INI");
  WriteFileBytes(target, Bytes{'o', 'l', 'd'});
  auto hold = [&] {
    return CreateFileW(Wide(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "read");
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE timer = CreateThread(
        nullptr, 0, [](void* h) -> DWORD { Sleep(300); CloseHandle(static_cast<HANDLE>(h)); return 0; }, held, 0,
        nullptr);
    if (replace) {
      Replace(target, TargetKind::Document, "new");
      EXPECT_EQ(ReadAll(target), "new");
    } else {
      EXPECT_EQ(ReadAll(target), "old");
    }
    WaitForSingleObject(timer, INFINITE);
    CloseHandle(timer);
  }
  HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  InputFile in;
  EXPECT_EXIT(OpenInput(in, target, "Test"), ::testing::ExitedWithCode(ErrAccessDenied), "another program has the file open");
  EXPECT_EXIT(Replace(target, TargetKind::Document, "x"), ::testing::ExitedWithCode(ErrAccessDenied),
              "another program has the file open");
  CloseHandle(held);
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"RULES.INI"});
}

}  // namespace
