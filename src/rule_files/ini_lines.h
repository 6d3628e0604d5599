// RULES.INI text line by line: each line classified the way the importer reads it and the
// way Windows' profile reader (the game's) does, with the spans of its parts.
#pragma once

#include <cstdint>
#include <string_view>

enum class LineKind : uint8_t {
  Blank,    // nothing to read
  Comment,  // nothing to read but a comment
  Header,   // [name]
  Key,      // key=value; for Windows' reader also a bare key (no '=')
  Other     // a '[' without ']'; for the importer a line without '=', for Windows' reader one without a key
};

// One reading of a line; the spans point into the line.
struct LineReading {
  LineKind kind = LineKind::Blank;
  std::string_view name;   // Header: the section's name; Key: the key; without blanks
  std::string_view value;  // Key: what follows the '=', without blanks (the importer: up to a ';')
  bool equals = false;     // Key: the line has a '=' (Windows' reader: a bare key has none)
};

struct IniLine {
  std::string_view content;  // without its line end
  std::string_view end;      // "\r\n", "\n", "\r" or nothing (the last line)
  int number = 0;            // from 1
  LineReading importer;
  LineReading game;
};

// The lines of a text's body (after TextBody): CR LF, LF or a lone CR ends a line, as for
// both readers; the last line needs no end.
struct IniScanner {
  std::string_view rest;
  int number = 0;
  explicit IniScanner(std::string_view body) : rest(body) {}
};
bool NextIniLine(IniScanner& scanner, IniLine& line);

// The importer: a ';' starts a comment anywhere; blanks are spaces and tabs; a header's name
// ends at its first ']'.
LineReading ImporterReading(std::string_view content);
// Windows' reader: a ';' starts a comment only as the first thing on the line; blanks are
// also vertical tabs, form feeds and Ctrl-Z; a header's name ends at the line's last ']'; a
// value keeps everything up to the end of the line.
LineReading GameReading(std::string_view content);

// What Windows' reader hands out for a value: one pair of enclosing quotes taken off.
std::string_view GameValue(std::string_view value);
// A blank to Windows' reader.
bool IsGameBlank(char c);
