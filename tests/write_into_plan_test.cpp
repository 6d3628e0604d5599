// The tables written into a modder's own RULES.INI, and the files of only what changed: the
// lines that change, the lines that stay, and what the readers read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rule_files/import_changes.h"
#include "rule_files/import_text.h"
#include "rule_files/object_lookup.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rule_files/write_into_plan.h"
#include "rules/fields.h"
#include "rules/words.h"
#include "support/modder_rules.h"

namespace {

// Gives the record itself, not a copy, so an assignment such as Infantry(t, E1).Cost = 150 edits
// the tables in place. The cast is right only because the category passed to RecordIn matches the
// record type. The index counts from 1, as in the loops below.
InfantryRecord& Infantry(TablesImage& t, int i) {
  return *reinterpret_cast<InfantryRecord*>(RecordIn(t, Category::Infantry, i));
}
VehicleRecord& Vehicle(TablesImage& t, int i) { return *reinterpret_cast<VehicleRecord*>(RecordIn(t, Category::Vehicle, i)); }

// Record numbers for the two helpers above. The expected texts below name the sections of these
// records, so a changed table order needs new numbers here.
constexpr int E1 = 2, E2 = 3, Tank1 = 2, Tank2 = 4;  // [E1], [E2], [1TNK], [2TNK]

// Skips entry 0, because 0 stands for no building in a record. An unknown code also gives 0, so a
// caller must not take that result for a real building.
int BuildingNumber(const char* code) {
  for (int i = 1; i <= BuildingCount; ++i)
    if (std::string(BuildingCodes[i]) == code) return i;
  return 0;
}

// Starts from the defaults because a text may leave values unsaid, and those then stay as built
// in. EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
// compile in a function that returns one; a refused text is therefore reported and the test goes
// on.
TablesImage ReadOntoDefaults(const std::string& text, bool csv = false) {
  TablesImage tables = DefaultTables();
  const ImportReport report = csv ? ReadRulesCsv(text, "t.csv", tables) : ReadRulesIni(text, "t.ini", tables);
  EXPECT_TRUE(report.Accepted()) << (report.problems.empty() ? "" : report.problems[0]);
  return tables;
}

// The fields whose bytes differ, as "[SECTION] Key", for messages.
std::string Differences(const TablesImage& a, const TablesImage& b) {
  // Stays empty when no named field differs. If only the Cost of E1 differs, the result is "[E1]
  // Cost; ".
  std::string out;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields)
        if (HasField(field, category) && !SameValue(a, b, field, category, i))
          out.append(1, '[').append(SectionName(category, i)).append("] ").append(field.key).append("; ");
  return out;
}

// Takes the whole round: read the modder's file, edit two values, write them back into the same
// text, then compare both line by line and as tables.
TEST(WriteInto, TwoUnitEditsChangeExactlyTheLinesThatCarryThem) {
  const std::string mine = ModderRulesIni();
  TablesImage tables = ReadOntoDefaults(mine);
  // Makes sure the file really says 120, so that 150 is a change that has to be written.
  ASSERT_EQ(Infantry(tables, E1).Cost, 120);
  Infantry(tables, E1).Cost = 150;
  Vehicle(tables, Tank1).Speed = 12;

  const MergedRules merged = WriteTablesInto(mine, "mine.ini", tables);
  // The message after << is evaluated only when the assertion fails, so problems[0] is not touched
  // on an accepted result, whose list may be empty.
  ASSERT_TRUE(merged.Accepted()) << merged.problems[0];
  EXPECT_EQ(merged.rewritten, 2);
  // Both keys already have a line in the file, so nothing may be added for them.
  EXPECT_EQ(merged.added + merged.sectionsAdded, 0);
  const std::vector<size_t> differ = DifferentLines(mine, merged.text);
  ASSERT_EQ(differ.size(), 2u);
  const std::vector<std::string> lines = LinesWithEnds(merged.text);
  // Only the number may change. The indentation, the blanks around the equals sign and the comment
  // stay, and so does the bare line feed, although the next changed line ends in CR LF.
  EXPECT_EQ(lines[differ[0]], "  Cost  =   150   ; rifleman\n");
  // The key keeps the modder's lower case, and the tab before the line end survives.
  EXPECT_EQ(lines[differ[1]], "speed= 12\t\r\n");
  EXPECT_EQ(ReadOntoDefaults(merged.text), tables) << Differences(ReadOntoDefaults(merged.text), tables);
  // The weapon's own Speed and Damage stay as the modder wrote them.
  EXPECT_NE(merged.text.find("[Colt45]\r\nDamage=65 ; was 50\r\n"), std::string::npos);
  EXPECT_NE(merged.text.find("Speed = 120\n"), std::string::npos);
}

// The written tables are the ones read from the same text, so every value is already said and no
// line has a reason to change. This keeps a write without edits from reformatting a file.
TEST(WriteInto, TablesThatTheFileAlreadySaysLeaveItByteForByte) {
  const std::string mine = ModderRulesIni();
  const MergedRules merged = WriteTablesInto(mine, "mine.ini", ReadOntoDefaults(mine));
  ASSERT_TRUE(merged.Accepted());
  EXPECT_EQ(merged.text, mine);
  EXPECT_EQ(merged.rewritten + merged.added + merged.sectionsAdded, 0);
  // The writer's own text too.
  const std::string own = RulesText(DefaultTables());
  EXPECT_EQ(WriteTablesInto(own, "RULES.INI", DefaultTables()).text, own);
}

// The [E1] section exactly as the writer writes it: a complete section.
std::string WrittenE1() {
  // Cuts from the section's header to the blank line after it. The + 2 keeps the line end of the
  // last key and drops the blank line: in "[E1]\r\nCost=1\r\n\r\n[E2]" the blank line is found at
  // 12, so 14 characters are taken, up to and including the first line end after Cost=1. The
  // section must be followed by a blank line.
  const std::string text = RulesText(DefaultTables());
  const size_t at = text.find("[E1]\r\n");
  return text.substr(at, text.find("\r\n\r\n", at) + 2 - at);
}

// Removes the first occurrence only. The line must be present, because erase throws
// std::out_of_range for the npos of a failed find.
std::string Without(std::string text, const std::string& line) {
  text.erase(text.find(line), line.size());
  return text;
}

// As with Without, only the first occurrence is touched and a missing line throws.
std::string Replaced(std::string text, const std::string& line, const std::string& by) {
  text.replace(text.find(line), line.size(), by);
  return text;
}

TEST(WriteInto, SmallFilesChangeAsTheirOwnStyleAndTheRuleOfAbsenceAsk) {
  const std::string e1 = WrittenE1();
  // Several cases below remove or replace this line of the section, so its absence is reported
  // here before one of them throws.
  ASSERT_NE(e1.find("Primary=M1Carbine\r\n"), std::string::npos);
  struct Case {
    const char* what;
    std::string base;
    // Applied to the tables read from base, so the writer sees just this difference between file
    // and tables.
    std::function<void(TablesImage&)> edit;
    std::string expected;
  };
  // Many cases turn on what a missing key means. In a partial section it keeps the built-in value,
  // so "no weapon" has to be written as Primary=0. In a complete section a missing Primary already
  // means no weapon, yet an existing line is still set to 0 in place rather than deleted, which
  // keeps its blanks and comment.
  const std::vector<Case> cases = {
      {"a value in place, with its blanks, comment and line end", "[E1]\r\nCost =  100 ; cheap\r\nStrength=50\n",
       [](TablesImage& t) { Infantry(t, E1).Cost = 250; }, "[E1]\r\nCost =  250 ; cheap\r\nStrength=50\n"},
      {"an empty value", "[E1]\nPrerequisite=\n", [](TablesImage& t) { Infantry(t, E1).Prerequisite1 = 3; },
       std::string("[E1]\nPrerequisite=") + BuildingCodes[3] + "\n"},
      {"a key after the last key line, with its line end", "[e1]\nCost=100\n; my note\n\n[E2]\r\nCost=1\r\n",
       [](TablesImage& t) { Infantry(t, E1).Sight = 9; }, "[e1]\nCost=100\nSight=9\n; my note\n\n[E2]\r\nCost=1\r\n"},
      {"no weapon in a partial section is said as 0", "[E1]\nCost=100\n",
       [](TablesImage& t) { Infantry(t, E1).Primary = 0; }, "[E1]\nCost=100\nPrimary=0\n"},
      {"a weapon line of a partial section becomes 0", "[E1]\r\nPrimary=Colt45\r\n",
       [](TablesImage& t) { Infantry(t, E1).Primary = 0; }, "[E1]\r\nPrimary=0\r\n"},
      {"no weapon in a complete section: 0 in its own line", e1, [](TablesImage& t) { Infantry(t, E1).Primary = 0; },
       Replaced(e1, "Primary=M1Carbine\r\n", "Primary=0\r\n")},
      {"no building in a complete section: 0 in its own line, its blanks kept",
       Replaced(e1, "Points=5\r\n", "Points=5\r\n; needs the war factory\r\nPrerequisite =  WEAP\t\r\n"),
       [](TablesImage& t) { Infantry(t, E1).Prerequisite1 = 0; },
       Replaced(e1, "Points=5\r\n", "Points=5\r\n; needs the war factory\r\nPrerequisite =  0\t\r\n")},
      {"a turn rate of 0 in a complete section: 0 in its own line, its comment kept",
       Replaced(e1, "Primary=M1Carbine\r\n", "Primary=M1Carbine\r\nROT = 4 ; turns\r\n"),
       [](TablesImage& t) { Infantry(t, E1).ROT = 0; },
       Replaced(e1, "Primary=M1Carbine\r\n", "Primary=M1Carbine\r\nROT = 0 ; turns\r\n")},
      {"a second prerequisite alone", "[E1]\nCost=1\n",
       [](TablesImage& t) {
         // The 0 has to hold the first place in the line. With the code alone, building 5 would
         // stand where the first prerequisite is read.
         Infantry(t, E1).Prerequisite1 = 0;
         Infantry(t, E1).Prerequisite2 = 5;
       },
       std::string("[E1]\nCost=1\nPrerequisite=0,") + BuildingCodes[5] + "\n"},
      {"new sections at the end in table order, after a line end and a blank line", "[General]\nX=1\n[E1]\nCost=1",
       [](TablesImage& t) {
         // The vehicle is edited before the infantry unit on purpose: the expected text has [E2]
         // before [2TNK], so the order comes from the tables and not from the edits.
         Vehicle(t, Tank2).Speed = 7;
         Infantry(t, E2).Cost = 1;
       },
       "[General]\nX=1\n[E1]\nCost=1\n\n[E2]\nCost=1\n\n[2TNK]\nSpeed=7\n"},
      {"a byte order mark and a final Ctrl-Z stay", "\xEF\xBB\xBF[E1]\r\nCost=1\r\n\x1A",
       [](TablesImage& t) { Infantry(t, E1).Cost = 2; }, "\xEF\xBB\xBF[E1]\r\nCost=2\r\n\x1A"},
      {"a key added after a last key line that becomes 0", Without(e1, "Primary=M1Carbine\r\n") + "Primary=M1Carbine\r\n",
       [](TablesImage& t) {
         // The last key line is both rewritten and the place after which the new key goes. ROT=3
         // must follow the new Primary=0, with neither change losing the other.
         Infantry(t, E1).Primary = 0;
         Infantry(t, E1).ROT = 3;
       },
       Without(e1, "Primary=M1Carbine\r\n") + "Primary=0\r\nROT=3\r\n"},
      {"a key added to a last line without a line end", "[E1]\r\nCost=1",
       [](TablesImage& t) { Infantry(t, E1).Speed = 8; }, "[E1]\r\nCost=1\r\nSpeed=8\r\n"},
  };
  for (const Case& c : cases) {
    TablesImage tables = ReadOntoDefaults(c.base);
    c.edit(tables);
    const MergedRules merged = WriteTablesInto(c.base, "t.ini", tables);
    // A refused case ends the whole test, so the cases after it do not run.
    ASSERT_TRUE(merged.Accepted()) << c.what << ": " << merged.problems[0];
    EXPECT_EQ(merged.text, c.expected) << c.what;
    // The exact text alone could match a wrong expectation, so the result is also read back and
    // must give the edited tables.
    EXPECT_EQ(ReadOntoDefaults(merged.text), tables) << c.what;
  }
}

// One edit can change the meaning of keys that are not in the file, so the writer has to look at
// the section as it will be after the additions.
TEST(WriteInto, AKeyThatCompletesASectionBringsWhatAbsenceWouldZero) {
  // Partial without Sight, so that the absent Primary keeps M1Carbine; once Sight is added
  // the section is complete and an absent Primary would mean no weapon.
  const std::string base = Without(Without(WrittenE1(), "Sight=4\r\n"), "Primary=M1Carbine\r\n");
  TablesImage tables = ReadOntoDefaults(base);
  // Shows that the base really is partial: the missing Primary was read as the built-in weapon.
  ASSERT_EQ(Infantry(tables, E1).Primary, DefaultInfantry[E1].Primary);
  Infantry(tables, E1).Sight = 6;
  const MergedRules merged = WriteTablesInto(base, "t.ini", tables);
  ASSERT_TRUE(merged.Accepted()) << merged.problems[0];
  // Only Sight was edited, but two keys are added: Sight=6, and Primary=M1Carbine to keep the
  // weapon once the section is complete.
  EXPECT_EQ(merged.added, 2);
  EXPECT_NE(merged.text.find("Primary=M1Carbine\r\n"), std::string::npos);
  EXPECT_EQ(ReadOntoDefaults(merged.text), tables) << Differences(ReadOntoDefaults(merged.text), tables);
}

TEST(WriteInto, RefusesAFileTheImportRefusesAndValuesNoTextGivesBack) {
  const MergedRules refused = WriteTablesInto("[E1]\nCost=abc\n", "bad.ini", DefaultTables());
  ASSERT_FALSE(refused.Accepted());
  EXPECT_NE(refused.problems[0].find("bad.ini line 2: [E1] Cost=abc"), std::string::npos) << refused.problems[0];
  EXPECT_TRUE(refused.text.empty());
  // A file with no object section is not taken for a RULES.INI to write the units into.
  const MergedRules noObject = WriteTablesInto("[General]\nX=1\n", "notes.ini", DefaultTables());
  ASSERT_FALSE(noObject.Accepted());
  EXPECT_EQ(noObject.problems[0], "notes.ini: no object sections: is this a RULES.INI?");
  EXPECT_TRUE(noObject.text.empty());

  TablesImage damaged = DefaultTables();
  Infantry(damaged, E1).Armor = 0;  // no armour word reads back as 0
  Infantry(damaged, E1).C4 = 7;     // nor does a switch read back as 7
  // The three writers must refuse the same values in the same way, whether they fill an existing
  // file, write a short INI or write a spreadsheet.
  for (const MergedRules& merged : {WriteTablesInto("[E1]\nCost=100\n", "t.ini", damaged), ChangesText(damaged),
                                    ChangesCsvText(damaged)}) {
    // Exactly two problems: the check goes on after the first bad value, and the untouched fields
    // raise none. It is an ASSERT because both entries are indexed below.
    ASSERT_EQ(merged.problems.size(), 2u);
    EXPECT_NE(merged.problems[0].find("[E1] Armor: "), std::string::npos) << merged.problems[0];
    EXPECT_NE(merged.problems[1].find("[E1] C4: "), std::string::npos) << merged.problems[1];
  }
}

TEST(ExportChanges, TwoEditsWriteExactlyThoseKeysAndReadBack) {
  TablesImage tables = DefaultTables();
  Infantry(tables, E1).Cost = 150;
  Vehicle(tables, Tank1).Speed = 12;
  const MergedRules ini = ChangesText(tables);
  ASSERT_TRUE(ini.Accepted());
  // Only changed keys appear, with a blank line between the sections and none after the last.
  EXPECT_EQ(ini.text, "[E1]\r\nCost=150\r\n\r\n[1TNK]\r\nSpeed=12\r\n");
  EXPECT_EQ(ini.sectionsAdded, 2);
  EXPECT_EQ(ini.keysInNewSections, 2);

  const MergedRules csv = ChangesCsvText(tables);
  ASSERT_TRUE(csv.Accepted());
  const std::vector<std::string> rows = LinesWithEnds(csv.text);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], LinesWithEnds(CsvText(DefaultTables()))[0]);  // the full header
  // Cost is the seventh cell, so 34 more commas make a row of 41 cells. A column added after Cost
  // changes this count; one added before it changes the empty cells in the row below.
  const std::string empty(34, ',');  // the cells after Cost
  EXPECT_EQ(rows[1], "infantry,E1,Minigunner,,,,150" + empty + "\r\n");
  EXPECT_EQ(ReadOntoDefaults(csv.text, true), tables);
  EXPECT_EQ(ReadOntoDefaults(ini.text), tables);
}

TEST(ExportChanges, NothingChangedWritesNoObject) {
  const MergedRules ini = ChangesText(DefaultTables());
  ASSERT_TRUE(ini.Accepted());
  // The INI form of no change is an empty text, while the spreadsheet form still carries its
  // header row.
  EXPECT_EQ(ini.text, "");
  EXPECT_EQ(ini.sectionsAdded, 0);
  const MergedRules csv = ChangesCsvText(DefaultTables());
  ASSERT_TRUE(csv.Accepted());
  EXPECT_EQ(csv.text, LinesWithEnds(CsvText(DefaultTables()))[0]);
  EXPECT_EQ(csv.sectionsAdded, 0);
}

TEST(ExportChanges, AKeyThatWentTo0IsWrittenAs0) {
  const int weap = BuildingNumber("WEAP"), proc = BuildingNumber("PROC");
  // The light tank must need WEAP by default, or setting its prerequisite to 0 would be no change
  // and nothing would be written.
  ASSERT_EQ(DefaultVehicles[Tank1].Prerequisite1, weap);
  TablesImage tables = DefaultTables();
  Infantry(tables, E1).Primary = 0;
  Vehicle(tables, Tank1).Prerequisite1 = 0;
  Vehicle(tables, Tank1).ROT = 0;
  Vehicle(tables, Tank2).Prerequisite1 = proc;
  Vehicle(tables, Tank2).Prerequisite2 = weap;
  const MergedRules ini = ChangesText(tables);
  ASSERT_TRUE(ini.Accepted());
  // Each 0 needs its own line, because these sections are partial and a missing key would bring
  // the built-in value back. The two prerequisites of [2TNK] share one key, in the order first,
  // second.
  EXPECT_EQ(ini.text, "[E1]\r\nPrimary=0\r\n\r\n[1TNK]\r\nPrerequisite=0\r\nROT=0\r\n\r\n[2TNK]\r\nPrerequisite=PROC,WEAP\r\n");
  EXPECT_EQ(ReadOntoDefaults(ini.text), tables);
  const MergedRules csv = ChangesCsvText(tables);
  ASSERT_TRUE(csv.Accepted());
  EXPECT_EQ(ReadOntoDefaults(csv.text, true), tables) << Differences(ReadOntoDefaults(csv.text, true), tables);
  // The zeros are written out in the row as well: an empty cell in a partly filled row means
  // "keep", not "none".
  EXPECT_NE(csv.text.find("vehicle,1TNK,Light tank,,,,,,,,,,0,,,,0,"), std::string::npos) << csv.text;
}

TEST(ExportChanges, ScrambledTablesReadBackFromEveryFormAndIntoTheModdersFile) {
  const std::string mine = ModderRulesIni();
  // The seed goes into the failure messages, so that a failing set of tables can be made again.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const TablesImage tables = ScrambledTables(seed);
    const MergedRules ini = ChangesText(tables), csv = ChangesCsvText(tables);
    const MergedRules into = WriteTablesInto(mine, "mine.ini", tables);
    // The writer's own text has complete sections, so this covers the other meaning of a missing
    // key beside the modder's file.
    const MergedRules intoOwn = WriteTablesInto(RulesText(DefaultTables()), "RULES.INI", tables);
    for (const MergedRules* result : {&ini, &csv, &into, &intoOwn})
      ASSERT_TRUE(result->Accepted()) << "seed " << seed << ": " << result->problems[0];
    EXPECT_EQ(ReadOntoDefaults(ini.text), tables) << seed;
    EXPECT_EQ(ReadOntoDefaults(csv.text, true), tables) << seed;
    EXPECT_EQ(ReadOntoDefaults(into.text), tables) << seed;
    EXPECT_EQ(ReadOntoDefaults(intoOwn.text), tables) << seed;
    // The modder's own lines outside the object sections stay.
    EXPECT_EQ(into.text.find("; My balance mod, version 2\n;   keep the comments\n"), 0u);
    EXPECT_NE(into.text.find("[Colt45]\r\nDamage=65 ; was 50\r\n"), std::string::npos);
    EXPECT_NE(into.text.find("[MyNotes]\r\nAuthor=me\r\n; the end"), std::string::npos);
  }
}

TEST(SpreadsheetRows, ARowWithSomeCellsFilledKeepsWhatItsEmptyCellsDoNotSay) {
  TablesImage tables = DefaultTables();
  // A row with nothing filled keeps every value, as an empty section does.
  const ImportReport report =
      ReadRulesCsv("Section,Cost,Sight,Primary,Strength\r\nE2,,,,\r\n", "t.csv", tables);
  ASSERT_TRUE(report.Accepted()) << report.problems[0];
  EXPECT_EQ(tables, DefaultTables());

  // Reads on top of the tables from the read above, which still hold the defaults. Only Sight is
  // filled, so the row counts as partial.
  const ImportReport partial = ReadRulesCsv("Section,Cost,Sight,Primary,Strength\r\nE1,,9,,\r\n", "t.csv", tables);
  ASSERT_TRUE(partial.Accepted()) << partial.problems[0];
  TablesImage expected = DefaultTables();
  Infantry(expected, E1).Sight = 9;
  EXPECT_EQ(tables, expected);  // Primary kept, not taken as no weapon
  bool noted = false;
  for (const std::string& note : partial.notes) noted = noted || note.find("t.csv line 2: [E1]: a row with empty cells") == 0;
  EXPECT_TRUE(noted);

  // Every always-written cell filled: an empty weapon cell is no weapon, as before.
  tables = DefaultTables();
  // Cost 1, Sight 2 and Strength 3 are filled and Primary is empty. That makes the row complete,
  // so its empty weapon cell now says no weapon, unlike in the partial row above.
  ASSERT_TRUE(ReadRulesCsv("Section,Cost,Sight,Primary,Strength\r\nE1,1,2,,3\r\n", "t.csv", tables).Accepted());
  EXPECT_EQ(Infantry(tables, E1).Primary, 0);
}

TEST(OtherSections, TheDropSummaryNamesWhatASaveDoesWithThem) {
  TablesImage tables = DefaultTables();
  const ImportReport mine = ReadRulesIni(ModderRulesIni(), "mine.ini", tables);
  const std::string note = OtherSectionsNote(mine, "mine.ini");
  EXPECT_EQ(note.find("mine.ini: its other " + std::to_string(mine.ignoredSections) +
                      " sections are not edited here; Save writes the game's standard text for them and keeps the "
                      "RULES.INI it replaces as RULES.INI.bak-"),
            0u)
      << note;
  EXPECT_NE(note.find("--write-into FILE"), std::string::npos);
  EXPECT_NE(note.find("--export-changes FILE"), std::string::npos);
  EXPECT_GT(mine.ignoredSections, 40);

  tables = DefaultTables();
  // Just one section is not an object, [Colt45], which brings out the singular wording: "1 section
  // is" instead of "sections are".
  const ImportReport one = ReadRulesIni("[E1]\nCost=1\n[Colt45]\nDamage=1\n", "one.ini", tables);
  const std::string keep =
      "to keep them, write the units into your file with --write-into FILE, or only what differs from the "
      "built-in values with --export-changes FILE.";
  EXPECT_EQ(OtherSectionsNote(one, "one.ini"),
            "one.ini: its other 1 section is not edited here; Save writes the game's standard text for them and "
            "keeps the RULES.INI it replaces as RULES.INI.bak-<date>-<time>; " + keep);
  // The two notes share their advice but not their tense: the first says what Save does with the
  // other sections, this one that they were not written.
  EXPECT_EQ(UnwrittenSectionsNote(one, "one.ini"), "one.ini: its other 1 section was not written into RULES.INI; " + keep);
  EXPECT_EQ(UnwrittenSectionsNote(mine, "mine.ini"),
            "mine.ini: its other " + std::to_string(mine.ignoredSections) +
                " sections were not written into RULES.INI; " + keep);
  // With no other sections to speak of, both notes must be empty. A spreadsheet has rows instead
  // of sections, so it gives none either.
  for (const ImportReport& none : {ReadRulesIni("[E1]\nCost=1\n", "t.ini", tables),
                                   ReadRulesCsv("Section,Cost\r\nE1,1\r\n", "t.csv", tables)}) {
    EXPECT_EQ(OtherSectionsNote(none, "t"), "");
    EXPECT_EQ(UnwrittenSectionsNote(none, "t"), "");
  }
}

}  // namespace
