// The tables of the rules-files page, made from the program's own tables: the objects, the
// page rows with their keys, columns and ranges, and the page's words of the weapons,
// buildings and owners beside the file's; and the command line's own usage text. Between the page's markers
//   <!-- table: NAME -->  ...  <!-- end of table -->
// each table is checked (exit 1 on a difference) or written anew.
//   docs_tables --check PAGE | --write PAGE
// And the README as a front door: at most FrontDoorWords words (as wc -w counts them), the
// two set-up commands, and every relative link of it and of docs/*.md naming a file.
//   docs_tables --front-door CHECKOUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "editor/page_rows.h"
#include "rules/fields.h"
#include "rules/tables.h"

namespace {

constexpr std::string_view EndMarker = "<!-- end of table -->";

std::string Code(std::string_view text) { return "`" + std::string(text) + "`"; }

std::string ObjectsTable() {
  std::string out = "| Category | List name | Section |\n|---|---|---|\n";
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      out += std::string("| ") + InfoOf(category).word + " | " + ObjectTitle(category, i) + " | " +
             Code(SectionName(category, i)) + " |\n";
  return out;
}

// The page label without its colon: "Price".
std::string Label(const PageRow& row) {
  std::string label = row.label;
  if (!label.empty() && label.back() == ':') label.pop_back();
  return row.secondLine ? label + " (second line)" : label;
}

// What a row offers: its range, or the words it steps through.
std::string Offered(const PageRow& row) {
  int low = 0, high = 0;
  if (OfferedRange(row, low, high)) {
    std::string range = std::to_string(low) + ".." + std::to_string(high);
    return row.action.kind == Act::AmmoStep ? range + " (-1 shows as unlimited)" : range;
  }
  return CodecOf(row.kind).offered;
}

// The field of a page row's record bytes in category; nullptr for a row of a field's second value.
const RecordField* FieldOfRow(const PageRow& row, Category category) {
  for (const RecordField& field : RecordFields)
    if (HasField(field, category) && RefOf(field, category).offset == row.field.offset) return &field;
  return nullptr;
}

// The two-valued field whose second value a row shows in category, or nullptr.
const RecordField* SecondValueOfRow(const PageRow& row, Category category) {
  for (const RecordField& field : RecordFields)
    if (HasField(field, category) && CodecOf(field.kind).values == 2 &&
        SecondRef(RefOf(field, category)).offset == row.field.offset)
      return &field;
  return nullptr;
}

// One line per page label, in the order the infantry, vehicle and building pages first show
// them; where the pages of the three kinds differ, each kind's range is given.
std::string PageRowsTable() {
  struct Line {
    std::string key, column;
    std::map<Category, std::string> offered;
  };
  std::vector<std::string> order;
  std::map<std::string, Line> lines;
  for (Category category : AllCategories)
    for (const PageRow& row : RowsOf(category).rows) {
      const std::string label = Label(row);
      Line& line = lines[label];
      if (line.offered.empty()) order.push_back(label);
      if (const RecordField* field = SecondValueOfRow(row, category)) {
        line.key = "`" + std::string(field->key) + "=A,B` (B)";
        line.column = Code(std::string(field->key) + "2");
      } else if (const RecordField* field = FieldOfRow(row, category)) {
        const bool two = CodecOf(field->kind).values == 2;
        line.key = two ? "`" + std::string(field->key) + "=A,B` (A)" : Code(field->key);
        line.column = Code(two ? std::string(field->key) + "1" : std::string(field->key));
      }
      line.offered[category] = Offered(row);
    }
  std::string out = "| Page | `RULES.INI` key | Spreadsheet column | Infantry | Vehicles | Buildings |\n"
                    "|---|---|---|---|---|---|\n";
  for (const std::string& label : order) {
    const Line& line = lines[label];
    out += "| " + label + " | " + line.key + " | " + line.column;
    for (Category category : AllCategories) {
      const auto at = line.offered.find(category);
      out += " | " + (at == line.offered.end() ? std::string("-") : at->second);
    }
    out += " |\n";
  }
  // The keys no page shows.
  for (const RecordField& field : RecordFields) {
    bool shown = false, kept = false;
    std::string kinds;
    for (Category category : AllCategories) {
      if (!HasField(field, category)) {
        kinds += " | -";
        continue;
      }
      kept = true;
      kinds += " | kept as read";
      for (const PageRow& row : RowsOf(category).rows) shown = shown || FieldOfRow(row, category) == &field;
    }
    if (kept && !shown) out += "| (no page) | " + Code(field.key) + " | " + Code(field.key) + kinds + " |\n";
  }
  return out;
}

std::string WeaponsTable() {
  std::string out = "| Page | `RULES.INI` and spreadsheet |\n|---|---|\n";
  out += std::string("| ") + WeaponTitles[0] + " | no line (`0` in a partial section, an empty cell) |\n";
  for (int i = 1; i < WeaponCount; ++i) out += std::string("| ") + WeaponTitles[i] + " | " + Code(WeaponKeys[i]) + " |\n";
  return out;
}

std::string BuildingsTable() {
  std::string out = "| Page | `RULES.INI` code and spreadsheet |\n|---|---|\n";
  out += "| none | no building (`0` in a partial section, an empty cell) |\n";
  for (int i = 1; i <= BuildingCount; ++i)
    out += std::string("| ") + BuildingTitles[i] + " | " + Code(BuildingCodes[i]) + " |\n";
  return out;
}

std::string OwnersTable() {
  std::string out = "| Page | `RULES.INI` and spreadsheet |\n|---|---|\n";
  for (int i = 0; i < OwnerKinds; ++i) out += std::string("| ") + OwnerLetters[i] + " | " + Code(OwnerWords[i]) + " |\n";
  return out;
}

std::string UsageBlock() { return "```text\n" + std::string(UsageText) + "```\n"; }

std::string Table(const std::string& name) {
  if (name == "usage") return UsageBlock();
  if (name == "objects") return ObjectsTable();
  if (name == "page rows") return PageRowsTable();
  if (name == "weapons") return WeaponsTable();
  if (name == "buildings") return BuildingsTable();
  if (name == "owners") return OwnersTable();
  return "";
}

bool ReadWhole(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", path.string().c_str());
    return false;
  }
  std::ostringstream read;
  read << in.rdbuf();
  text = read.str();
  return true;
}

constexpr int FrontDoorWords = 1500;

int CheckFrontDoor(const std::filesystem::path& checkout) {
  namespace fs = std::filesystem;
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++faults;
  };
  std::string readme;
  if (!ReadWhole(checkout / "README.md", readme)) return 1;
  std::istringstream words(readme);
  int count = 0;
  for (std::string word; words >> word;) ++count;
  if (count > FrontDoorWords)
    fault("README.md has " + std::to_string(count) + " words, more than " + std::to_string(FrontDoorWords));
  for (const char* command : {"\n    ./run.sh\n", "\n    ./test.sh\n"})
    if (readme.find(command) == std::string::npos) fault(std::string("README.md does not show the command") + command);

  std::vector<fs::path> pages{checkout / "README.md"};
  for (const fs::directory_entry& entry : fs::directory_iterator(checkout / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  for (const fs::path& page : pages) {
    std::string text;
    if (!ReadWhole(page, text)) return 1;
    // Markdown links "](target)" and pictures src="target".
    for (const auto& [open, close] : {std::pair<std::string_view, char>{"](", ')'}, {"src=\"", '"'}})
      for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t from = at + open.size(), to = text.find(close, from);
        if (to == std::string::npos) break;
        std::string target = text.substr(from, to - from);
        target = target.substr(0, target.find('#'));
        if (target.empty() || target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
        if (!fs::exists(page.parent_path() / target))
          fault(fs::relative(page, checkout).string() + ": the link " + target + " leads to no file");
      }
  }
  return faults > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode == "--front-door") return CheckFrontDoor(argv[2]);
  if (mode != "--check" && mode != "--write") {
    std::fprintf(stderr, "usage: docs_tables --check PAGE | --write PAGE | --front-door CHECKOUT\n");
    return 64;
  }
  const std::string path = argv[2];
  std::string page;
  if (!ReadWhole(path, page)) return 1;

  constexpr std::string_view Start = "<!-- table: ";
  std::string out;
  int tables = 0, differ = 0;
  size_t at = 0;
  for (;;) {
    const size_t marker = page.find(Start, at);
    if (marker == std::string::npos) break;
    const size_t close = page.find(" -->\n", marker);
    const size_t end = close == std::string::npos ? close : page.find(EndMarker, close);
    if (end == std::string::npos) {
      std::fprintf(stderr, "%s: a table marker without its end\n", path.c_str());
      return 1;
    }
    const std::string name = page.substr(marker + Start.size(), close - marker - Start.size());
    const std::string table = Table(name);
    if (table.empty()) {
      std::fprintf(stderr, "%s: no table called \"%s\"\n", path.c_str(), name.c_str());
      return 1;
    }
    const size_t body = close + 5;
    ++tables;
    if (page.compare(body, end - body, table) != 0) {
      ++differ;
      if (mode == "--check") std::fprintf(stderr, "%s: the table \"%s\" is not the program's\n", path.c_str(), name.c_str());
    }
    out += page.substr(at, body - at) + table;
    at = end;
  }
  out += page.substr(at);
  if (tables == 0) {
    std::fprintf(stderr, "%s: no tables\n", path.c_str());
    return 1;
  }
  if (mode == "--check") {
    if (differ > 0) std::fprintf(stderr, "write them anew with: cmake --build build/dev --target docs-tables\n");
    return differ > 0 ? 1 : 0;
  }
  if (differ > 0) {
    std::ofstream(path, std::ios::binary) << out;
    std::printf("%s: %d of %d tables written anew\n", path.c_str(), differ, tables);
  }
  return 0;
}
