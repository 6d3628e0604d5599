/*
 * Collects text in a fixed buffer and passes it on in blocks to a string or a replacement file;
 * for a file, TextCreate comes first and TextClose last.
 */
#include "rule_files/text_file.h"

#include <cstring>

void TextFlush(TextFile& text) {
  if (text.memory)
    text.memory->append(text.buffer, text.used);
  else
    WriteReplacement(text.file, text.buffer, text.used);
  text.used = 0;
}

void TextCreate(TextFile& text, const char* name, bool sync, const char* place) {
  text.used = 0;
  BeginReplacement(text.file, name, TargetKind::Document, sync, place);
}

void TextWrite(TextFile& text, const char* line) {
  size_t len = std::strlen(line);
  // With 16380 bytes held, a 10-byte line is split: 4 bytes fill the buffer, 6 follow the flush.
  while (len > 0) {
    const size_t room = sizeof text.buffer - text.used;
    const size_t part = len < room ? len : room;
    std::memcpy(text.buffer + text.used, line, part);
    text.used += part;
    line += part;
    len -= part;
    // Flushing at once when full keeps room above 0, so each pass advances.
    if (text.used == sizeof text.buffer) TextFlush(text);
  }
}

void TextWriteLine(TextFile& text, const char* line) {
  TextWrite(text, line);
  TextWrite(text, "\r\n");
}

void TextClose(TextFile& text) {
  TextFlush(text);
  FinishReplacement(text.file);
}
