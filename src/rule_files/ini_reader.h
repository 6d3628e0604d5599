// The RULES.INI reader.
#pragma once

#include <string>
#include <string_view>

#include "rule_files/import_report.h"

// name: how the messages call the file ("RULES.INI line 418: [1TNK] Cost=40000: ...").
// The tables change only when no value was refused.
ImportReport ReadRulesIni(std::string_view text, const std::string& name, TablesImage& tables);
