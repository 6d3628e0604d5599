// What the RULES.INI and the spreadsheet reader say alike: whether the bytes are text they
// read, and the openings of their problems and notes.
#pragma once

#include <string>
#include <string_view>

#include "rule_files/import_report.h"

// Why the bytes are no text the readers take (too large, binary, UTF-16), else "".
std::string UnreadableText(std::string_view text, const std::string& name);
// The text without a UTF-8 byte order mark and a final Ctrl-Z.
std::string_view TextBody(std::string_view text);

// "NAME line N: "
std::string LinePrefix(const std::string& name, int line);
// "NAME line N: [SECTION] Key=value: why", key and value cut as Excerpt cuts them
std::string ValueRefusal(const std::string& name, int line, const ObjectRef& object, std::string_view key,
                         std::string_view value, const std::string& why);
// "NAME: 71 objects not in the file kept their values"
std::string AbsentObjectsNote(const std::string& name, int absent);
