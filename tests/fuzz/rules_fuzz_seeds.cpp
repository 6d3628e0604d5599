// Seeds for the readers' fuzz run: the default tables as RULES.INI and as a spreadsheet,
// a modder's partial file, and a semicolon spreadsheet with a separator line.
#include <cstdio>
#include <string>

#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  const std::string dir = argv[1];
  const TablesImage tables = DefaultTables();
  const bool ok = Write(dir + "/rules.ini", RulesText(tables)) && Write(dir + "/tables.csv", CsvText(tables)) &&
                  Write(dir + "/partial.ini", "[DOG]\r\nCost=1234\r\nStrenght=5\r\n[DOGX]\r\nPrimary=Dogjaws\r\n") &&
                  Write(dir + "/otherwise.ini",
                        "[DOG] ; the dog [x]\r\nCost=1\r\n[E1]\r\n\vCost=150\r\nCost\r\nSpeed=4 ; slow\r\n"
                        "\f[E2]\r\nPrimary=Colt45 ; pistol\r\n[General]\r\nA=1\r\nA=2\r\n[General]\r\n") &&
                  Write(dir + "/semicolon.csv", "sep=;\r\nSection;Cost;Name\r\n1TNK;900;\"a \"\"b\"\"\"\r\n;;\r\n");
  return ok ? 0 : 1;
}
