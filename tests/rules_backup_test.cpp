// A Save over a RULES.INI that this editor did not write keeps the old file beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "output/rules_writer.h"
#include "rules/fields.h"
#include "rules/tables.h"
#include "shell/app.h"
#include "shell/rules_backup.h"
#include "shell/settings.h"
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
    SetProgramFile(dir_.file("varnok"));
    RestoreDefaults();
  }
  void Write(const std::string& text) { ReplaceFileBytes(dir_.file("RULES.INI"), {text.begin(), text.end()}); }
  // A Save in a child, so that its standard error can be read.
  ChildResult SaveInChild() {
    ChildResult result = RunInChild([] { Save(); });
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

TEST_F(RulesBackup, AFileThisEditorWroteIsReplacedWithoutACopy) {
  // Written from other tables (a Save of an earlier session), damaged ones included.
  std::mt19937 random(5);
  for (int round = 0; round < 3; ++round) {
    TablesImage tables;
    for (uint8_t& b : tables) b = static_cast<uint8_t>(random());
    Write(RulesText(round == 0 ? DefaultTables() : tables));
    EXPECT_TRUE(WrittenByThisEditor(ReadFileText(dir_.file("RULES.INI"))));
    ChildResult saved = SaveInChild();
    EXPECT_EQ(saved.err, "");
    EXPECT_TRUE(Backups(dir_.path()).empty()) << "round " << round;
  }
}

TEST_F(RulesBackup, WhatCountsAsNotWrittenByThisEditor) {
  const std::string ours = RulesText(DefaultTables());
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = ours;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  EXPECT_TRUE(WrittenByThisEditor(ours));
  EXPECT_TRUE(WrittenByThisEditor(edited("Cost=700\r\n", "Cost=800\r\n")));  // values as the editor writes them
  const std::string foreign[] = {
      edited("CrateMinimum=1\r\n", "CrateMinimum=7\r\n"),  // the template
      edited("Cost=700\r\n", "Cost = 700\r\n"),              // hand-written form
      edited("Cost=700\r\n", "Cost=70000\r\n"),              // refused by the reader
      edited("Cost=700\r\n", ""),                            // a key left out
      edited("Cloakable=no\r\n", "Cloakable=no\r\nColor=red\r\n"),
      ours.substr(0, ours.size() - 2),                       // no last line end
      "",
  };
  for (const std::string& text : foreign) EXPECT_FALSE(WrittenByThisEditor(text)) << text.substr(0, 40);
  ASSERT_NE(ours.find("CrateMinimum=1\r\n"), std::string::npos);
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
