// Holds a file open with no sharing, as a game or a text editor may:
//   hold_file <file> <release>
// opens <file> for reading only (Windows opens a read-only file, as a Save leaves RULES.INI,
// for nothing more), shares nothing, writes "held" and a line end to
// standard output, and keeps the file open until a file named <release> exists.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const std::string file = argv[1], release = argv[2];
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s: error %lu\n", file.c_str(), GetLastError());
    return 2;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (GetFileAttributesA(release.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  CloseHandle(h);
  return 0;
}
