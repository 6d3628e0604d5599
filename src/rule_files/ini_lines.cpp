/*
 * Cuts an INI text into lines and classifies each one twice, since the importer and Windows'
 * profile reader disagree on comments, blanks and closing brackets. The scanner holds the unread
 * text and the count of lines so far, and each call moves both on before running the two readings
 * on the same content. The results are views into that text, so it must outlive them.
 */
#include "rule_files/ini_lines.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

template <bool (*Blank)(char)>
std::string_view Trim(std::string_view text) {
  size_t from = 0, to = text.size();
  while (from < to && Blank(text[from])) ++from;
  while (to > from && Blank(text[to - 1])) --to;
  return text.substr(from, to - from);
}

}  // namespace

bool IsGameBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

bool NextIniLine(IniScanner& scanner, IniLine& line) {
  std::string_view& rest = scanner.rest;
  if (rest.empty()) return false;
  size_t stop = 0;
  while (stop < rest.size() && rest[stop] != '\r' && rest[stop] != '\n') ++stop;
  size_t width = 0;
  // CR LF counts as one end: for "a\r\nb" stop is 1 and width 2, leaving "b". Taken as two ends it
  // would add an empty line and shift the later line numbers.
  if (stop < rest.size()) width = rest[stop] == '\r' && stop + 1 < rest.size() && rest[stop + 1] == '\n' ? 2 : 1;
  line.content = rest.substr(0, stop);
  line.end = rest.substr(stop, width);
  line.number = ++scanner.number;
  rest.remove_prefix(stop + width);
  line.importer = ImporterReading(line.content);
  line.game = GameReading(line.content);
  return true;
}

LineReading ImporterReading(std::string_view content) {
  LineReading r;
  const size_t semicolon = content.find(';');
  const std::string_view line = Trim<IsBlank>(content.substr(0, semicolon));
  if (line.empty()) {
    r.kind = semicolon == std::string_view::npos ? LineKind::Blank : LineKind::Comment;
    return r;
  }
  if (line[0] == '[') {
    const size_t close = line.find(']');
    if (close == std::string_view::npos) {
      r.kind = LineKind::Other;
      return r;
    }
    r.kind = LineKind::Header;
    r.name = Trim<IsBlank>(line.substr(1, close - 1));
    return r;
  }
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    r.kind = LineKind::Other;
    // The name is kept here but left empty for an unclosed '[', which is how ReadRulesIni tells
    // the two Other lines apart.
    r.name = line;
    return r;
  }
  r.kind = LineKind::Key;
  r.equals = true;
  r.name = Trim<IsBlank>(line.substr(0, equals));
  r.value = Trim<IsBlank>(line.substr(equals + 1));
  return r;
}

LineReading GameReading(std::string_view content) {
  LineReading r;
  const std::string_view line = Trim<IsGameBlank>(content);
  if (line.empty()) return r;
  if (line[0] == ';') {
    r.kind = LineKind::Comment;
    return r;
  }
  if (line[0] == '[') {
    // For "[A] ;x]" this gives the name "A] ;x", where ImporterReading gives "A".
    const size_t close = line.rfind(']');
    if (close == 0 || close == std::string_view::npos) {
      r.kind = LineKind::Other;
      return r;
    }
    r.kind = LineKind::Header;
    r.name = Trim<IsGameBlank>(line.substr(1, close - 1));
    return r;
  }
  const size_t equals = line.find('=');
  r.name = Trim<IsGameBlank>(line.substr(0, equals));
  if (r.name.empty()) {
    r.kind = LineKind::Other;
    return r;
  }
  r.kind = LineKind::Key;
  if (equals != std::string_view::npos) {
    r.equals = true;
    r.value = Trim<IsGameBlank>(line.substr(equals + 1));
  }
  return r;
}

std::string_view GameValue(std::string_view value) {
  // At least two characters, so that a lone quote isn't matched with itself; size() - 2 would then
  // wrap around.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}
