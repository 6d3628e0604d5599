// Text output with CR LF line ends, written into a temporary file beside its target and
// put in place by rename at the close, so that a failed write never loses the old file.
// Every operation is tested; a failure removes the temporary file and ends the program
// with the runtime error report.
#pragma once

#include <cstddef>

constexpr size_t TextBufferSize = 16384;
constexpr size_t TextNameSize = 4096;

struct TextFile {
  int fd;
  bool sync;                     // fsync the file and its directory at the close
  const char* place;             // place text of the runtime error report
  char name[TextNameSize];       // the target
  char tempName[TextNameSize];   // the file being written
  size_t used;                   // bytes held in buffer
  char buffer[TextBufferSize];
};

// Creates the temporary file for name. sync=false skips the fsyncs of TextClose only.
void TextCreate(TextFile& file, const char* name, bool sync, const char* place);
// Writes text without a line end.
void TextWrite(TextFile& file, const char* text);
// Writes text and CR LF.
void TextWriteLine(TextFile& file, const char* text);
// Writes the buffer out, syncs, closes, renames over the target and syncs the directory.
void TextClose(TextFile& file);

// DOS file attribute bits as the writer uses them.
enum : int { AttrReadOnly = 1, AttrHidden = 2, AttrSystem = 4, AttrArchive = 32 };

// The nearest POSIX form of the DOS attribute call: read-only clears every write bit, any
// other value gives back the write permission of a new file (0666 less the umask). Hidden
// and system have no form here. Like the DOS call it reports nothing.
void SetFileAttributes(const char* name, int attributes);
