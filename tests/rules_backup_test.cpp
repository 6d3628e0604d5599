// A Save over a RULES.INI that this editor did not write keeps the old file beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/save.h"
#include "rule_files/rules_writer.h"
#include "rules/fields.h"
#include "rules/tables.h"
#include "store/rules_backup.h"
#include "store/settings.h"
#include "support/child.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Backups(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("RULES.INI.bak-", 0) == 0) names.push_back(name);
  }
  return names;
}

class RulesBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
    fs::copy_file(AssembledProgramPath(), dir_.file("varnok"));
    RestoreDefaults();
  }
  void Write(const std::string& text) { ReplaceFileBytes(dir_.file("RULES.INI"), {text.begin(), text.end()}); }
  // A Save in a child, so that its standard error can be read.
  ChildResult SaveInChild() {
    ChildResult result = RunInChild([this] { Save(dir_.file("varnok")); });
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return result;
  }
  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};

TEST_F(RulesBackup, AHandMadeFileIsKeptOnceWithItsBytes) {
  const std::string own = "; my settings\r\n[General]\r\nCrateMinimum=7\r\n";
  Write(own);
  ChildResult first = SaveInChild();
  const std::vector<std::string> kept = Backups(dir_.path());
  ASSERT_EQ(kept.size(), 1u);
  // RULES.INI.bak-YYYYMMDD-HHMMSS
  ASSERT_EQ(kept[0].size(), std::string("RULES.INI.bak-20261224-183000").size()) << kept[0];
  for (size_t i : {14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 23u, 24u, 25u, 26u, 27u, 28u})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(kept[0][i]))) << kept[0];
  EXPECT_EQ(kept[0][22], '-');
  EXPECT_EQ(ReadFileText(dir_.file(kept[0])), own);
  EXPECT_EQ(ReadFileText(dir_.file("RULES.INI")), RulesText(DefaultTables()));
  EXPECT_EQ(first.err, "RULES.INI was not written by this editor: kept as " + kept[0] + "\n");

  // The next Save replaces the editor's own file: no second copy, nothing said.
  ChildResult second = SaveInChild();
  EXPECT_EQ(Backups(dir_.path()), kept);
  EXPECT_EQ(second.err, "");
}

// Only the text that the tables stored in this program file write is the editor's own:
// anything else that a Save would replace is kept, a hand edit in the editor's own layout
// and a Save by another copy of the editor (other tables) among them.
TEST_F(RulesBackup, OnlyTheTextOfTheTablesStoredInThisProgramFileIsReplacedWithoutACopy) {
  RestoreDefaults();
  InfantryTable[1].Cost = 1234;  // stored tables that differ from the defaults
  const TablesImage stored = WorkingTables();
  const std::string own = RulesText(stored);
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = own;
    EXPECT_NE(text.find(from), std::string::npos) << from;
    if (text.find(from) != std::string::npos) text.replace(text.find(from), from.size(), to);
    return text;
  };
  TablesImage random;
  std::mt19937 bytes(5);
  for (uint8_t& b : random) b = static_cast<uint8_t>(bytes());
  struct Case {
    const char* name;
    std::string text;
    bool kept;
  };
  const Case cases[] = {
      {"the stored tables' own text", own, false},
      {"one value edited in the editor's layout", edited("Cost=1234\r\n", "Cost=1235\r\n"), true},
      {"a Save by another copy (the defaults)", RulesText(DefaultTables()), true},
      {"a Save by another copy (damaged tables)", RulesText(random), true},
      {"the template changed", edited("CrateMinimum=1\r\n", "CrateMinimum=7\r\n"), true},
      {"a hand-written form", edited("Cost=700\r\n", "Cost = 700\r\n"), true},
      {"a value the reader refuses", edited("Cost=700\r\n", "Cost=70000\r\n"), true},
      {"a key left out", edited("Cost=700\r\n", ""), true},
      {"a key added", edited("Cloakable=no\r\n", "Cloakable=no\r\nColor=red\r\n"), true},
      {"no last line end", own.substr(0, own.size() - 2), true},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This program file stores the tables, and RULES.INI is their text.
    fs::remove(dir_.file("RULES.INI"));
    for (const std::string& name : Backups(dir_.path())) fs::remove(dir_.file(name));
    SaveInChild();
    ASSERT_EQ(ReadFileText(dir_.file("RULES.INI")), own);
    fs::remove(dir_.file("RULES.INI"));  // a Save leaves it read-only
    Write(c.text);
    ChildResult saved = SaveInChild();
    EXPECT_EQ(ReadFileText(dir_.file("RULES.INI")), own);
    const std::vector<std::string> kept = Backups(dir_.path());
    if (!c.kept) {
      EXPECT_TRUE(kept.empty());
      EXPECT_EQ(saved.err, "");
      continue;
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFileText(dir_.file(kept[0])), c.text);
    EXPECT_EQ(saved.err, "RULES.INI was not written by this editor: kept as " + kept[0] + "\n");
  }
}

TEST_F(RulesBackup, ALinkInThePlaceIsReplacedAndWhatItPointsToStays) {
  const std::string target = dir_.file("mine.ini");
  WriteFileBytes(target, {'x', '=', '1', '\r', '\n'});
  ASSERT_EQ(symlink("mine.ini", dir_.file("RULES.INI").c_str()), 0);
  SaveInChild();
  EXPECT_TRUE(Backups(dir_.path()).empty());
  EXPECT_EQ(ReadFileText(target), "x=1\r\n");
  EXPECT_FALSE(fs::is_symlink(dir_.file("RULES.INI")));
}

}  // namespace
