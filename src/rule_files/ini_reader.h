// The RULES.INI reader.
#pragma once

#include <string>
#include <string_view>

#include <vector>

#include "rule_files/game_reading.h"
#include "rule_files/import_report.h"

// name: how the messages call the file ("RULES.INI line 418: [1TNK] Cost=40000: ...").
// The tables change only when no value was refused.
ImportReport ReadRulesIni(std::string_view text, const std::string& name, TablesImage& tables);
// The same; otherwise receives every line that Windows' profile reader, the game's, reads
// otherwise than the importer (the report names the first and counts them all).
ImportReport ReadRulesIni(std::string_view text, const std::string& name, TablesImage& tables,
                          std::vector<OtherwiseLine>* otherwise);
// "NAME line N: the game may read this differently: NOTE"
std::string OtherwiseNote(const std::string& name, const OtherwiseLine& line);
