// The RULES.INI writer.
#pragma once

// Writes RULES.INI into the current directory from the working tables.
void WriteRules();
