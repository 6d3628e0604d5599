// Text output with CR LF line ends into a replacement of its target (base/files.h): the
// new file takes the target's place only when it is committed, so that a failed write
// never loses the old file. Every operation is tested; a failure ends the program with the
// runtime error report.
#pragma once

#include <cstddef>
#include <string>

#include "base/files.h"

constexpr size_t TextBufferSize = 16384;

struct TextFile {
  Replacement file;
  std::string* memory = nullptr;  // set: the text goes here, no file is made
  size_t used = 0;                // bytes held in buffer
  char buffer[TextBufferSize];
};

// Starts the replacement of name. sync=false skips every flush to disk.
void TextCreate(TextFile& text, const char* name, bool sync, const char* place);
// Writes text without a line end.
void TextWrite(TextFile& text, const char* line);
// Writes text and CR LF.
void TextWriteLine(TextFile& text, const char* line);
// Writes the buffer out (to the file, or to memory).
void TextFlush(TextFile& text);
// Writes the buffer out and finishes the new file: complete and synced, not yet in place.
void TextClose(TextFile& text);
