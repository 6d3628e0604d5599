// The files the editor writes and the modders' own, read with Windows' profile API (the
// game's reader) and with the importer, key by key: both give each object key the same
// value, or the import names the line where they part.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "rule_files/ini_reader.h"
#include "rule_files/object_lookup.h"
#include "rule_files/rules_writer.h"
#include "rule_files/write_into_plan.h"
#include "rules/fields.h"
#include "support/files.h"
#include "support/modder_rules.h"

namespace {

// What GetPrivateProfileStringA hands out for one key; missing: the key is not there or has
// no value (the default comes back).
struct Seen {
  bool missing;
  std::string value;
};

Seen ProfileValue(const std::string& path, std::string_view section, const char* key) {
  char value[4096];
  const std::string name(section);
  GetPrivateProfileStringA(name.c_str(), key, "\x01", value, sizeof value, path.c_str());
  if (value[0] == '\x01') return {true, {}};
  return {false, value};
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::string(full, n) : path;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct Compared {
  int keys = 0;       // object keys compared
  int differ = 0;     // ... where the two readers part
  int unnoted = 0;    // ... without a note that names the line
};

// Reads text with both readers. A key both give alike counts as equal; for one that parts,
// the import must have named a line of that object and key (or of the whole section; or,
// for a number with a comment after it, the note of such numbers).
Compared CompareReaders(const std::string& dir, const std::string& label, const std::string& text) {
  const std::string path = FullPath(dir + "\\" + label);
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  TablesImage read = DefaultTables();
  std::vector<OtherwiseLine> otherwise;
  const ImportReport report = ReadRulesIni(text, label, read, &otherwise);
  EXPECT_TRUE(report.Accepted()) << label << "\n" << Joined(report.problems);
  bool numberNote = false;
  for (const OtherwiseLine& line : otherwise) numberNote |= line.note.find("a comment after a number") != std::string::npos;
  auto noted = [&otherwise](int object, int field) {
    for (const OtherwiseLine& line : otherwise)
      if (line.object == object && (line.field == field || line.field < 0)) return true;
    return false;
  };
  const TablesImage defaults = DefaultTables();
  Compared result;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields) {
        if (!HasField(field, category)) continue;
        ++result.keys;
        const ObjectRef object{category, i};
        const FieldRef ref = RefOf(field, category);
        const uint8_t* mine = RecordIn(read, category, i);
        const Seen seen = ProfileValue(path, SectionName(category, i), field.key);
        bool same;
        std::string value = seen.value;
        if (seen.missing) {
          // No line for the game: the import kept the value or took the absence as 0.
          const int16_t kept = ReadField(RecordIn(defaults, category, i), ref);
          same = ReadField(mine, ref) == kept || ReadField(mine, ref) == 0;
        } else {
          FieldValue parsed;
          std::string why;
          same = ParseValue(field.kind, value, parsed, why) && parsed == ReadValue(mine, field, category);
        }
        if (same) continue;
        ++result.differ;
        const bool commentedNumber = numberNote && !seen.missing && value.find(';') != std::string::npos &&
                                     CodecOf(field.kind).numeric;
        if (noted(ObjectNumber(object), static_cast<int>(FieldIndex(field))) || commentedNumber) continue;
        ++result.unnoted;
        ADD_FAILURE() << label << ": " << Bracketed(object) << " " << field.key << ": Windows' reader gives "
                      << (seen.missing ? "nothing" : "'" + value + "'") << " and no line is noted";
      }
  return result;
}

// A hand-made file in the ways modders write them.
std::string WithBom(std::string text) { return "\xEF\xBB\xBF" + text; }
std::string LfOnly(std::string text) {
  std::erase(text, '\r');
  return text;
}
std::string OddSpacing(std::string text) {
  for (const char* key : {"\r\nCost=", "\r\nSpeed=", "\r\nArmor="}) {
    const std::string k = key;
    for (size_t at = text.find(k); at != std::string::npos; at = text.find(k, at + 1))
      text.replace(at, k.size(), "\r\n  " + k.substr(2, k.size() - 3) + " \t=  ");
  }
  return text;
}
std::string NoLastLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class ProfileReader : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ProfileReader, EveryFileTheEditorWritesReadsAlikeKeyByKey) {
  const std::string mine = ModderRulesIni();
  const std::vector<std::pair<std::string, std::string>> bases = {
      {"modder.ini", mine},
      {"bom.ini", WithBom(RulesText(DefaultTables()))},
      {"lf.ini", LfOnly(RulesText(DefaultTables()))},
      {"spacing.ini", OddSpacing(RulesText(DefaultTables()))},
      {"noend.ini", NoLastLineEnd(mine)},
      {"comments.ini", "; a mod\r\n[E1] ; the rifleman\r\nCost=150\r\n; Cost=175\r\n\r\n[1TNK]\r\nSpeed=10\r\n"},
  };
  int keys = 0;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const TablesImage tables = ScrambledTables(seed);
    const std::string tag = std::to_string(seed) + "-";
    Compared save = CompareReaders(dir_.path(), tag + "RULES.INI", RulesText(tables));
    EXPECT_EQ(save.differ, 0) << "a Save's file";
    keys += save.keys;
    const MergedRules changes = ChangesText(tables);
    ASSERT_TRUE(changes.Accepted());
    EXPECT_EQ(CompareReaders(dir_.path(), tag + "changes.ini", changes.text).differ, 0);
    for (const auto& [label, base] : bases) {
      const MergedRules into = WriteTablesInto(base, label, tables);
      ASSERT_TRUE(into.Accepted()) << label << "\n" << Joined(into.problems);
      const Compared c = CompareReaders(dir_.path(), tag + label, into.text);
      EXPECT_EQ(c.unnoted, 0) << label;
    }
  }
  EXPECT_EQ(keys, 4 * 1754);
}

// The lines where the readers part: each is noted, and Windows' reader really parts there.
TEST_F(ProfileReader, TheLinesWhereTheyPartAreNotedAndDoPart) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dog.ini", "[DOG] ; the dog [infantry]\r\nCost=150\r\n"},
      {"vtab.ini", "[E1]\r\n\vCost=150\r\nCost=175\r\n"},
      {"formfeed.ini", "[E1]\r\n\fCost=150\r\nCost=175\r\n"},
      {"ctrlz.ini", "[E1]\r\n\x1A" "Cost=150\r\nCost=175\r\n"},
      {"bare.ini", "[E1]\r\nCost\r\nCost=175\r\n"},
      {"comment.ini", "[E1]\r\nCost=150 ; cheaper\r\nPrimary=Colt45 ; pistol\r\n"},
      {"header.ini", "[E1]\r\nCost=150\r\n\v[E2]\r\nSpeed=7\r\n"},
  };
  for (const auto& [label, text] : cases) {
    const Compared c = CompareReaders(dir_.path(), label, text);
    EXPECT_GT(c.differ, 0) << label << ": Windows' reader reads it as the importer does";
    EXPECT_EQ(c.unnoted, 0) << label;
  }
  // A game section's repeated key: the first is the game's.
  const std::string path = FullPath(dir_.path() + "\\repeat.ini");
  const std::string text = "[General]\r\nMoney=1\r\nMoney=2\r\n[E1]\r\nCost=9\r\n";
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(ProfileValue(path, "General", "Money").value, "1");
  TablesImage read = DefaultTables();
  std::vector<OtherwiseLine> otherwise;
  ReadRulesIni(text, "repeat.ini", read, &otherwise);
  ASSERT_EQ(otherwise.size(), 1u);
  EXPECT_EQ(otherwise[0].line, 3);
}

}  // namespace
