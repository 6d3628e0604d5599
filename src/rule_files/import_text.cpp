/*
 * Tells whether imported bytes are readable text, strips the marks around it, and words the
 * openings of refusals and notes.
 */
#include "rule_files/import_text.h"

#include "rule_files/object_lookup.h"
#include "rules/words.h"

std::string LinePrefix(const std::string& name, int line) { return name + " line " + std::to_string(line) + ": "; }

std::string ValueRefusal(const std::string& name, int line, const ObjectRef& object, std::string_view key,
                         std::string_view value, const std::string& why) {
  // The value is trimmed before it is cut, so blanks around it do not use up the room.
  return LinePrefix(name, line) + Bracketed(object) + " " + Excerpt(key) + "=" + Excerpt(TrimBlanks(value)) + ": " +
         why;
}

std::string AbsentObjectsNote(const std::string& name, int absent) {
  return name + ": " + std::to_string(absent) +
         (absent == 1 ? " object not in the file kept its values" : " objects not in the file kept their values");
}

std::string UnreadableText(std::string_view text, const std::string& name) {
  // .xlsx and .ods are ZIP archives.
  if (text.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    return name + ": a spreadsheet file: save it as CSV (comma or semicolon separated)";
  if (text.size() > MaxImportBytes)
    return name + ": larger than 1 MiB; not a rules file";
  // Comes before the zero byte test: plain Latin letters in UTF-16 hold a zero byte each and would
  // get the vaguer message.
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return name + ": UTF-16 text; save it as UTF-8 or plain text";
  // No text holds a zero byte; pictures, archives and programs all do.
  if (text.find('\0') != std::string_view::npos) return name + ": not a text file";
  return "";
}

std::string_view TextBody(std::string_view text) {
  // substr gives less than three bytes for a shorter text, so no length test is needed.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Takes off one Ctrl-Z; a second before it would stay.
  if (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  return text;
}
