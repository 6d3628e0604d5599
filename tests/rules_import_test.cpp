/*
 * Feeds small rules texts and spreadsheets to the import readers and checks the tables, counts and
 * messages that come back, down to the exact wording. A typical test copies the built-in tables,
 * passes the copy with a text and a file name to a reader, asks the returned report whether the
 * import was accepted, and only then looks at the values. Imports are all or nothing: after a
 * refused file the image must equal, byte for byte, what it was before. The round trips start from
 * tables instead, write them with RulesText or CsvText and read the result back. Images are locals
 * and random bytes come from generators with fixed seeds, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "rule_files/import_changes.h"
#include "rule_files/import_text.h"
#include "rule_files/object_lookup.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rules/fields.h"
#include "rules/tables.h"
#include "rules/words.h"

namespace {

// The vehicle [1TNK] (index 2) and its fields, read from an image.
constexpr int LightTank = 2;
// The reference points into the image passed in, so a test can both read a result and prepare a
// starting value through it, as with Tank(start).ROT = 5. It must not outlive that image.
VehicleRecord& Tank(TablesImage& tables) {
  // Records are counted from 1 within their category, as the loops from 1 to
  // InfoOf(category).count show, so index 2 is the second vehicle.
  return *reinterpret_cast<VehicleRecord*>(RecordIn(tables, Category::Vehicle, LightTank));
}

// A file whose fourth line is the one under test, in the section [1TNK].
std::string FileWithLine(const std::string& line) { return "[General]\r\nCost=1\r\n[1TNK]\r\n" + line + "\r\n"; }

// Serves the failure messages: a refused import then prints its whole list of problems or notes,
// one to a line, and not just the fact that it was refused.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// --- The value rules --------------------------------------------------------------------

TEST(RulesIniValues, AcceptedFormsGiveTheirValues) {
  // A number may carry a sign, leading zeros, blanks or tabs around it and a comment after it, and
  // the key may be in any case. 007 is decimal 7, and -0 is stored as plain 0. The pair -32768 and
  // 32767 are the two ends of what the int16_t field holds; the next test refuses the values just
  // past them.
  const std::pair<const char*, int16_t> costs[] = {
      {"Cost=900", 900}, {"cost = +900", 900}, {"COST\t=\t900\t; the price", 900},
      {"Cost=-32768", -32768}, {"Cost=32767", 32767}, {"Cost=007", 7}, {"Cost=-0", 0},
  };
  // None of the expected values is 700, the tank's built-in Cost, so a line that was accepted but
  // not stored cannot pass.
  for (const auto& [line, value] : costs) {
    TablesImage tables = DefaultTables();
    // The text also holds Cost=1 under [General], which names no object. Both that line and the
    // tank's Cost are in one file without clashing, because a key belongs to the section above it.
    ImportReport report = ReadRulesIni(FileWithLine(line), "RULES.INI", tables);
    ASSERT_TRUE(report.Accepted()) << line << "\n" << Joined(report.problems);
    EXPECT_EQ(Tank(tables).Cost, value) << line;
  }

  // The reader function turns the field a case is about into text, so that switches, words and the
  // two prerequisite fields fit one table. The lambdas capture nothing and therefore convert to
  // this plain function pointer.
  struct Other {
    const char* line;
    std::string (*read)(const VehicleRecord&);
    const char* expected;
  };
  // Words are stored as numbers: Armor none is 1 and concrete 5, Owner soviet is 0, allies 1 and
  // both together 2 in either order. Primary=none stores 36, a weapon of that name, and not 0.
  // Prerequisite fills two fields from one line: "weap , dome" gives 5,18, a single DOME gives
  // 18,0 and so clears the second field, and an empty list gives 0,0.
  const Other others[] = {
      {"Cloakable=YES", [](const VehicleRecord& r) { return std::to_string(r.Cloakable); }, "1"},
      {"Cloakable=true", [](const VehicleRecord& r) { return std::to_string(r.Cloakable); }, "1"},
      {"Cloakable=1", [](const VehicleRecord& r) { return std::to_string(r.Cloakable); }, "1"},
      {"Explodes=No", [](const VehicleRecord& r) { return std::to_string(r.Explodes); }, "0"},
      {"Explodes=FALSE", [](const VehicleRecord& r) { return std::to_string(r.Explodes); }, "0"},
      {"Explodes=0", [](const VehicleRecord& r) { return std::to_string(r.Explodes); }, "0"},
      {"Armor=none", [](const VehicleRecord& r) { return std::to_string(r.Armor); }, "1"},
      {"Armor=Wood", [](const VehicleRecord& r) { return std::to_string(r.Armor); }, "2"},
      {"Armor=light", [](const VehicleRecord& r) { return std::to_string(r.Armor); }, "3"},
      {"Armor=CONCRETE", [](const VehicleRecord& r) { return std::to_string(r.Armor); }, "5"},
      {"Owner=soviet", [](const VehicleRecord& r) { return std::to_string(r.Owner); }, "0"},
      {"Owner=Allies", [](const VehicleRecord& r) { return std::to_string(r.Owner); }, "1"},
      {"Owner=allies,soviet", [](const VehicleRecord& r) { return std::to_string(r.Owner); }, "2"},
      {"Owner=soviet , allies", [](const VehicleRecord& r) { return std::to_string(r.Owner); }, "2"},
      {"Primary=none", [](const VehicleRecord& r) { return std::to_string(r.Primary); }, "36"},
      {"Primary=dragon", [](const VehicleRecord& r) { return std::to_string(r.Primary); }, "12"},
      {"Secondary=90mm", [](const VehicleRecord& r) { return std::to_string(r.Secondary); }, "16"},
      {"Prerequisite=weap , dome",
       [](const VehicleRecord& r) { return std::to_string(r.Prerequisite1) + "," + std::to_string(r.Prerequisite2); },
       "5,18"},
      {"Prerequisite=DOME",
       [](const VehicleRecord& r) { return std::to_string(r.Prerequisite1) + "," + std::to_string(r.Prerequisite2); },
       "18,0"},
      {"Prerequisite=",
       [](const VehicleRecord& r) { return std::to_string(r.Prerequisite1) + "," + std::to_string(r.Prerequisite2); },
       "0,0"},
      {"  ROT  =  7  ", [](const VehicleRecord& r) { return std::to_string(r.ROT); }, "7"},
      {"Reload=3", [](const VehicleRecord& r) { return std::to_string(r.Reload); }, "3"},
  };
  // A fresh image for each line keeps one case from supplying the value that the next one expects,
  // which matters here because several lines set the same field to the same value.
  for (const Other& c : others) {
    TablesImage tables = DefaultTables();
    ImportReport report = ReadRulesIni(FileWithLine(c.line), "RULES.INI", tables);
    ASSERT_TRUE(report.Accepted()) << c.line << "\n" << Joined(report.problems);
    EXPECT_EQ(c.read(Tank(tables)), c.expected) << c.line;
  }
}

// Each line breaks one value rule and must yield one problem, with no follow-on complaints. A
// maintainer who rewords a message has to change it here too, since the text is compared whole.
TEST(RulesIniValues, RefusedFormsSayWhyAndChangeNothing) {
  // The kind of fault decides the message: twenty nines are still a whole number, so they are out
  // of range, while 1.5, 1e3, 0x10 and 1,000 are not whole numbers at all. Armor=3 is refused
  // although light is stored as 3, because the file takes the words. An empty Prerequisite= is a
  // valid empty list, but the trailing comma in "WEAP," announces a second code and leaves it
  // empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Cost=40000", "[1TNK] Cost=40000: out of range -32768..32767"},
      {"Cost=-32769", "[1TNK] Cost=-32769: out of range -32768..32767"},
      {"Cost=99999999999999999999", "[1TNK] Cost=99999999999999999999: out of range -32768..32767"},
      {"Cost=1.5", "[1TNK] Cost=1.5: not a whole number"},
      {"Cost=1e3", "[1TNK] Cost=1e3: not a whole number"},
      {"Cost=0x10", "[1TNK] Cost=0x10: not a whole number"},
      {"Cost=1,000", "[1TNK] Cost=1,000: not a whole number"},
      {"Cost=1 000", "[1TNK] Cost=1 000: not a whole number"},
      {"Cost=", "[1TNK] Cost=: not a whole number"},
      {"Cost=+", "[1TNK] Cost=+: not a whole number"},
      {"Cost=--5", "[1TNK] Cost=--5: not a whole number"},
      {"Cloakable=maybe", "[1TNK] Cloakable=maybe: not yes or no"},
      {"Cloakable=", "[1TNK] Cloakable=: not yes or no"},
      {"Armor=steel", "[1TNK] Armor=steel: not an armour (none, wood, light, heavy, concrete)"},
      {"Armor=3", "[1TNK] Armor=3: not an armour (none, wood, light, heavy, concrete)"},
      {"Owner=nod", "[1TNK] Owner=nod: not an owner (soviet, allies, allies,soviet)"},
      {"Owner=allies,allies", "[1TNK] Owner=allies,allies: not an owner (soviet, allies, allies,soviet)"},
      {"Primary=Laser", "[1TNK] Primary=Laser: not a weapon name (nearest: Flamer)"},
      {"Primary=Dogjaws", "[1TNK] Primary=Dogjaws: not a weapon name (nearest: DogJaw)"},
      {"Primary=", "[1TNK] Primary=: not a weapon name"},
      {"Prerequisite=WEAP,XXX", "[1TNK] Prerequisite=WEAP,XXX: unknown building code XXX"},
      {"Prerequisite=WEAP,DOME,FIX", "[1TNK] Prerequisite=WEAP,DOME,FIX: more than two building codes"},
      {"Prerequisite=WEAP,", "[1TNK] Prerequisite=WEAP,: empty building code"},
  };
  const TablesImage before = DefaultTables();
  for (const auto& [line, message] : cases) {
    TablesImage tables = before;
    ImportReport report = ReadRulesIni(FileWithLine(line), "RULES.INI", tables);
    ASSERT_EQ(report.problems.size(), 1u) << line << "\n" << Joined(report.problems);
    EXPECT_EQ(report.problems[0], std::string("RULES.INI line 4: ") + message);
    // Comparing the whole image, and not only the field named in the line, also catches a value
    // written to the wrong place before the refusal.
    EXPECT_EQ(tables, before) << line;
  }
}

// These faults belong to the file or to the relation between lines, not to one value. A repeat is
// found whatever its case, so [1tnk] repeats [1TNK], and the message shows the usual spelling: the
// line "cost=2" is reported as Cost=2.
TEST(RulesIniValues, RepeatsAndFilesThatAreNoTextAreRefused) {
  const TablesImage before = DefaultTables();
  // The two strings with an explicit length contain zero bytes. Built from the bare literal they
  // would end at the first one and the reader would never meet it: in the first, 14 takes the 13
  // characters up to Cost=1 and the zero byte. In the last case the filler is semicolons, a
  // comment and so harmless as text, which leaves the size as the only ground for refusal: 7 bytes
  // of heading over the limit.
  const std::pair<std::string, std::string> cases[] = {
      {"[1TNK]\nCost=1\ncost=2\n", "RULES.INI line 3: [1TNK] Cost=2: key repeated (first at line 2)"},
      {"[1TNK]\nCost=1\n\n[General]\n[1tnk]\nSpeed=3\n", "RULES.INI line 5: [1TNK]: section repeated (first at line 1)"},
      {std::string("[1TNK]\nCost=1\x00\n", 14), "RULES.INI: not a text file"},
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "RULES.INI: not a text file"},
      {"\xFF\xFE[\0001\0", "RULES.INI: UTF-16 text; save it as UTF-8 or plain text"},
      {"[1TNK\nCost=1\n", "RULES.INI line 1: [1TNK: no closing ]"},
      {"[1TNK]\n" + std::string(MaxImportBytes, ';'), "RULES.INI: larger than 1 MiB; not a rules file"},
  };
  for (const auto& [text, message] : cases) {
    TablesImage tables = before;
    ImportReport report = ReadRulesIni(text, "RULES.INI", tables);
    ASSERT_FALSE(report.Accepted()) << message;
    // Only the first problem is fixed here; a text broken in this way may give rise to more.
    EXPECT_EQ(report.problems[0], message);
    EXPECT_EQ(tables, before) << message;
  }
  // Exactly 1 MiB is still read.
  TablesImage tables = before;
  // The heading and the value take 16 bytes, and blanks fill the rest up to MaxImportBytes
  // exactly. Together with the oversized case above this pins the limit as inclusive. The long
  // blank line at the end holds no key and must not count as a problem.
  std::string big = "[1TNK]\r\nCost=5\r\n";
  big += std::string(MaxImportBytes - big.size(), ' ');
  EXPECT_TRUE(ReadRulesIni(big, "RULES.INI", tables).Accepted());
  EXPECT_EQ(Tank(tables).Cost, 5);
}

// --- What a section says and leaves out ---------------------------------------------------

TEST(RulesIni, HandEditedFilesAreReadAsTheyCome) {
  // A byte order mark, LF, a lone CR and CR LF, comments, any case, blanks, no final line end
  // but a Ctrl-Z.
  const std::string text =
      "\xEF\xBB\xBF; my mod\n"
      "[ general ]\rCost=5\r\n"
      "\t[ 1tnk ]  ; light tank\n"
      "  COST = 900 \r"
      "speed\t=\t12\r\n"
      "Owner = Soviet\n"
      "Armor=Heavy ; thick\n"
      "[e1]\n"
      "Cost=+120\x1A";
  // The lone CR after 900 has to end its line, or the speed line would become part of the Cost
  // value and the number would be refused. Likewise the Ctrl-Z straight after +120 must not be
  // taken for a part of that number.
  TablesImage tables = DefaultTables();
  ImportReport report = ReadRulesIni(text, "RULES.INI", tables);
  ASSERT_TRUE(report.Accepted()) << Joined(report.problems);
  EXPECT_EQ(Tank(tables).Cost, 900);
  EXPECT_EQ(Tank(tables).Speed, 12);
  EXPECT_EQ(Tank(tables).Owner, 0);
  EXPECT_EQ(Tank(tables).Armor, 4);
  EXPECT_EQ(reinterpret_cast<const InfantryRecord*>(RecordIn(tables, Category::Infantry, 2))->Cost, 120);
  // The one ignored section is [ general ]: it is passed over with its Cost=5, and being no
  // object's section is no reason to refuse the file.
  EXPECT_EQ(report.ignoredSections, 1);
}

// The section of object i as the writer writes it, without the lines of the keys in drop.
std::string WrittenSection(const TablesImage& tables, Category category, int i, std::vector<std::string> drop) {
  // Cuts one section out of the full written text, so the tests need no copy of the writer's
  // layout. The object must exist and an empty line must follow its section, since that is how the
  // end is found.
  const std::string text = RulesText(tables);
  // The line end in front makes the match start at the beginning of a line; the + 2 below steps
  // over it, so that the section starts with its bracket.
  const std::string head = "\r\n[" + std::string(SectionName(category, i)) + "]\r\n";
  const size_t from = text.find(head) + 2;
  const size_t to = text.find("\r\n\r\n", from);
  std::string section;
  size_t at = from;
  while (at < to) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    bool dropped = false;
    // The key is compared together with its "=" and only at the start of the line, so that a key
    // which merely begins with the same letters stays. A key in the list that the section does not
    // have changes nothing.
    for (const std::string& key : drop) dropped = dropped || line.rfind(key + "=", 0) == 0;
    if (!dropped) section += line + "\r\n";
    at = end + 2;
  }
  return section;
}

// The note must match whole, including file name and line number; a fragment is not enough.
bool HasNote(const ImportReport& report, const std::string& note) {
  for (const std::string& n : report.notes)
    if (n == note) return true;
  return false;
}

// Leaving out a key has two meanings. In a section that has what the writer always writes, a
// missing Prerequisite, Primary, Secondary, ROT or Reload stands for 0. In any other section, such
// as a few lines typed by hand, missing keys leave the old values alone.
TEST(RulesIni, AbsentKeysMeanZeroOnlyInACompleteSection) {
  // The fields that may turn to 0 first get values other than 0, since otherwise a kept field and
  // a zeroed one would look the same. Primary already has a weapon built in.
  TablesImage start = DefaultTables();
  Tank(start).ROT = 5;
  Tank(start).Reload = 4;
  Tank(start).Secondary = 3;
  Tank(start).Prerequisite2 = 18;
  const std::vector<std::string> omitted = {"Prerequisite", "Primary", "Secondary", "ROT", "Reload"};
  std::vector<std::string> omittedAndSight = omitted;
  omittedAndSight.push_back("Sight");
  std::vector<std::string> omittedAndArmor = omitted;
  omittedAndArmor.push_back("Armor");
  struct Case {
    const char* what;
    std::string text;
    bool zeroed;  // Prerequisite, Primary, Secondary, ROT and Reload became 0; else all kept
    const char* note;
  };
  // Dropping the five keys omitted for 0 and also Sight leaves 22 - 6 = 16 keys. Sight is always
  // written, so its absence marks the section as partial and all six keep their values. Dropping
  // Armor in its place does not: the section still counts as complete, the five become 0, and a
  // note says that Armor was kept.
  const Case cases[] = {
      {"only my changes", "[1TNK]\r\nCost=1234\r\n", false,
       "RULES.INI line 1: [1TNK] gives 1 of its 22 keys; the other 21 kept their values"},
      {"every key but one always written", WrittenSection(start, Category::Vehicle, LightTank, omittedAndSight),
       false, "RULES.INI line 1: [1TNK] gives 16 of its 22 keys; the other 6 kept their values"},
      {"complete without the keys omitted for 0", WrittenSection(start, Category::Vehicle, LightTank, omitted), true,
       nullptr},
      {"complete without Armor either", WrittenSection(start, Category::Vehicle, LightTank, omittedAndArmor), true,
       "RULES.INI line 1: [1TNK] has no Armor=; its value was kept"},
  };
  for (const Case& c : cases) {
    TablesImage tables = start;
    ImportReport report = ReadRulesIni(c.text, "RULES.INI", tables);
    ASSERT_TRUE(report.Accepted()) << c.what << "\n" << Joined(report.problems);
    const VehicleRecord& r = Tank(tables);
    const VehicleRecord& s0 = Tank(start);
    EXPECT_EQ(r.Prerequisite1, c.zeroed ? 0 : int{s0.Prerequisite1}) << c.what;
    EXPECT_EQ(r.Prerequisite2, c.zeroed ? 0 : 18) << c.what;
    EXPECT_EQ(r.Primary, c.zeroed ? 0 : int{s0.Primary}) << c.what;
    EXPECT_EQ(r.Secondary, c.zeroed ? 0 : 3) << c.what;
    EXPECT_EQ(r.ROT, c.zeroed ? 0 : 5) << c.what;
    EXPECT_EQ(r.Reload, c.zeroed ? 0 : 4) << c.what;
    // Armor is the exception among missing keys: it keeps its value even in a complete section,
    // where the others above become 0.
    EXPECT_EQ(r.Armor, s0.Armor) << c.what;
    if (c.note) {
      EXPECT_TRUE(HasNote(report, c.note)) << c.what << "\n" << Joined(report.notes);
    }
  }
}

TEST(RulesIni, AModdersPartialSectionKeepsWhatItDoesNotSay) {
  TablesImage tables = DefaultTables();
  // A copy, not a reference: the import rewrites the record in place, and the old values are
  // needed afterwards for comparison.
  const InfantryRecord dog = *reinterpret_cast<const InfantryRecord*>(RecordIn(tables, Category::Infantry, 1));
  // Guards the test itself. Were either field 0 in the built-in tables, the checks below would
  // hold even if the import had cleared it.
  ASSERT_NE(dog.Prerequisite1, 0);
  ASSERT_NE(dog.Primary, 0);
  ImportReport report = ReadRulesIni("[DOG]\r\nCost=1234\r\n", "RULES.INI", tables);
  ASSERT_TRUE(report.Accepted()) << Joined(report.problems);
  const auto& read = *reinterpret_cast<const InfantryRecord*>(RecordIn(tables, Category::Infantry, 1));
  EXPECT_EQ(read.Cost, 1234);
  EXPECT_EQ(read.Prerequisite1, dog.Prerequisite1);
  EXPECT_EQ(read.Primary, dog.Primary);
  EXPECT_EQ(report.changed, 1);
}

TEST(RulesIni, TheWriterWritesOnlyCompleteSections) {
  // Whatever the bytes, each written section is complete, and leaving out any key the
  // writer always writes makes it partial.
  std::mt19937 random(24);
  // The fixed seed makes a failing round repeatable. Random bytes also give fields values that no
  // page or file could, and the writer has to produce complete sections from those as well.
  for (int round = 0; round < 5; ++round) {
    TablesImage tables;
    for (uint8_t& byte : tables) byte = static_cast<uint8_t>(random());
    for (Category category : AllCategories)
      for (int i = 1; i <= InfoOf(category).count; ++i) {
        FieldSet given;
        const std::string section = WrittenSection(tables, category, i, {});
        // Each key is looked for with a line end before it and "=" after it. That works for the
        // first key too, because the section's heading line comes before it.
        for (const RecordField& field : RecordFields)
          if (HasField(field, category))
            given[FieldIndex(field)] = section.find("\r\n" + std::string(field.key) + "=") != std::string::npos;
        ASSERT_TRUE(IsCompleteSection(category, given)) << SectionName(category, i);
        for (const RecordField& field : RecordFields)
          if (HasField(field, category) && CodecOf(field.kind).alwaysWritten) {
            // Takes away one key at a time from a fresh copy of the set, so each key the writer
            // always writes is shown to be needed by itself. Adding such a key to the records
            // without teaching IsCompleteSection about it fails here.
            FieldSet less = given;
            less[FieldIndex(field)] = false;
            EXPECT_FALSE(IsCompleteSection(category, less)) << field.key;
          }
      }
  }
}

TEST(RulesIni, KeysNoObjectOfTheCategoryHasAreIgnored) {
  TablesImage tables = DefaultTables();
  const std::string text = "[1TNK]\r\nSpeed=11\r\nCloakable=yes\r\n[IRON]\r\nCloakable=yes\r\nReload=5\r\n";
  // In an INI file a key that the object's category lacks is ignored with a note. The spreadsheet
  // reader is stricter and refuses a filled cell of that kind, as
  // RefusedRowsSayWhyAndChangeNothing shows for the same [IRON] and Cloakable.
  ImportReport report = ReadRulesIni(text, "RULES.INI", tables);
  ASSERT_TRUE(report.Accepted()) << Joined(report.problems);
  EXPECT_EQ(Tank(tables).Speed, 11);
  EXPECT_EQ(Tank(tables).Cloakable, 1);
  EXPECT_EQ(Tank(tables).Cost, 700);  // kept
  // Buildings have no Cloakable and no Reload: ignored and counted, nothing stored.
  EXPECT_EQ(report.ignoredKeys, 2);
  EXPECT_EQ(0, std::memcmp(RecordIn(tables, Category::Building, 1) + 4,
                           RecordIn(DefaultTables(), Category::Building, 1) + 4, 6));
  // The two ignored keys do not count as given, hence 0 of 26, although the section has two lines.
  EXPECT_TRUE(HasNote(report, "RULES.INI line 4: [IRON] gives 0 of its 26 keys; the other 26 kept their values"))
      << Joined(report.notes);
  EXPECT_TRUE(HasNote(report, "RULES.INI line 5: [IRON] Cloakable= is not a building key (Cloakable is an infantry and a vehicle key)")) << Joined(report.notes);
  // The three categories hold 14 + 26 + 32 = 72 objects, and the file names two of them.
  EXPECT_TRUE(HasNote(report, "RULES.INI: 70 objects not in the file kept their values")) << Joined(report.notes);
  // The five are: [1TNK] is partial, [IRON] is partial, one for each of the two ignored keys, and
  // one for the objects not in the file.
  EXPECT_EQ(report.notes.size(), 5u) << Joined(report.notes);
  // The two changed values are the tank's Speed and Cloakable. Ignored keys appear in the last
  // part of the line and do not add to the changes.
  EXPECT_EQ(ImportSummary(report, "RULES.INI"),
            "Imported RULES.INI: 2 values changed, 5 notes; 0 sections and 2 keys ignored.");
}

TEST(RulesIni, OneRefusedValueLeavesEveryTableAsItWasAndAllProblemsAreListed) {
  // Starts from a complete written file, so the refusal comes in the middle of a great many
  // acceptable lines. A reader that stored values as it went would leave some of them behind.
  TablesImage tables = DefaultTables();
  const TablesImage before = tables;
  std::string text = RulesText(before);
  // Many good changes, and two bad values far apart.
  for (const char* from : {"Cost=700\r\n", "Cost=200\r\n", "Speed=4\r\n"}) {
    const size_t at = text.find(from);
    // A search that finds nothing would make the replace below throw; the assertion turns that
    // into a readable failure when a built-in value changes.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(from), "Cost=1\r\n");
  }
  const size_t bad = text.find("Strength=400\r\n");
  // The letter O stands in for both zeros, a slip that is hard to see in an editor. The line keeps
  // its length of 14 characters with the line end.
  text.replace(bad, 14, "Strength=4OO\r\n");
  text += "[BARB]\r\nOwner=nobody\r\n";
  ImportReport report = ReadRulesIni(text, "RULES.INI", tables);
  EXPECT_EQ(report.problems.size(), 3u) << Joined(report.problems);  // also the repeated [BARB]
  EXPECT_EQ(tables, before);
  // The count of changes must be 0 as well, since nothing was handed back, however many lines were
  // good.
  EXPECT_EQ(report.changed, 0);
}

// --- Round trips --------------------------------------------------------------------------

// Values the pages can give: within each field's range; ROT and Reload not negative.
TablesImage RandomTables(std::mt19937& random) {
  // Begins with all bytes 0, so that bytes which belong to no field are 0 too. The round trips
  // compare whole images, and leftovers in such bytes could never come back from a file.
  TablesImage tables{};
  // Both ends are included, and all the ranges used below fit an int16_t, so the cast loses
  // nothing.
  auto pick = [&random](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(random)); };
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i) {
      uint8_t* record = RecordIn(tables, category, i);
      for (const RecordField& field : RecordFields) {
        if (!HasField(field, category)) continue;
        const FieldRef ref = RefOf(field, category);
        int16_t value = 0;
        // Where 0 means that there is none, it is drawn on purpose and often: one PositiveNumber
        // or Weapon in four is 0. A single draw from 0 to 32767 would hardly ever give it, and the
        // keys that are omitted for 0 would go untested.
        switch (field.kind) {
          case FieldKind::Number: value = pick(-32768, 32767); break;
          case FieldKind::PositiveNumber: value = pick(0, 3) == 0 ? 0 : pick(1, 32767); break;
          case FieldKind::Switch: value = pick(0, 1); break;
          case FieldKind::Armour: value = pick(1, 5); break;
          case FieldKind::Owner: value = pick(0, 2); break;
          case FieldKind::Weapon: value = pick(0, 3) == 0 ? 0 : pick(1, 36); break;
          case FieldKind::Prerequisites:
            value = pick(0, 2) == 0 ? 0 : pick(1, 32);
            // This kind fills two fields, so the second is written here and the first after the
            // switch. The first is 0 in one draw of three and the second is set in one of two, so
            // about one record in six has a second prerequisite without a first, the case that
            // AsWritten deals with.
            WriteField(record, SecondRef(ref), pick(0, 1) == 0 ? 0 : pick(1, 32));
            break;
        }
        WriteField(record, ref, value);
      }
    }
  return tables;
}

// The one intended difference: a second prerequisite without a first comes back first.
TablesImage AsWritten(TablesImage tables) {
  // Works on its own copy, as the image is passed by value, and returns what a trip through
  // RULES.INI should give. For prerequisites 0 and 18 that is 18 and 0: the file has one
  // Prerequisite= list, and a lone code in it is read as the first.
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields)
        if (field.kind == FieldKind::Prerequisites) {
          uint8_t* record = RecordIn(tables, category, i);
          const FieldRef ref = RefOf(field, category);
          // When both fields are 0 the move writes 0 over 0, so that case needs no test of its
          // own.
          if (ReadField(record, ref) == 0) {
            WriteField(record, ref, ReadField(record, SecondRef(ref)));
            WriteField(record, SecondRef(ref), 0);
          }
        }
  return tables;
}

TEST(RulesRoundTrip, TheDefaultsComeBackExactly) {
  // An image of zeros, not the built-in tables: any value that the reader failed to store would
  // otherwise already be right. No notes may appear either, as each section is complete and no
  // object is missing.
  TablesImage read{};
  ImportReport ini = ReadRulesIni(RulesText(DefaultTables()), "RULES.INI", read);
  ASSERT_TRUE(ini.Accepted()) << Joined(ini.problems);
  EXPECT_TRUE(ini.notes.empty()) << Joined(ini.notes);
  EXPECT_EQ(read, DefaultTables());
  EXPECT_EQ(ini.ignoredKeys, 0);

  // The spreadsheet gets an image of its own, so that the values just read from the INI text
  // cannot stand in for cells that were not read.
  TablesImage fromCsv{};
  ImportReport csv = ReadRulesCsv(CsvText(DefaultTables()), "tables.csv", fromCsv);
  ASSERT_TRUE(csv.Accepted()) << Joined(csv.problems);
  EXPECT_TRUE(csv.notes.empty()) << Joined(csv.notes);
  EXPECT_EQ(fromCsv, DefaultTables());
}

TEST(RulesRoundTrip, RandomTablesComeBackFromBothFiles) {
  std::mt19937 random(19);
  int swapped = 0;
  for (int round = 0; round < 40; ++round) {
    const TablesImage tables = RandomTables(random);
    const TablesImage expected = AsWritten(tables);
    if (expected != tables) ++swapped;

    // Starts from the built-in tables, whose values differ from the random ones. A weapon that is
    // 0 in the random tables has no line in the file, and the reader must then clear the built-in
    // 75mm and not keep it.
    TablesImage read = DefaultTables();
    ImportReport ini = ReadRulesIni(RulesText(tables), "RULES.INI", read);
    ASSERT_TRUE(ini.Accepted()) << Joined(ini.problems);
    ASSERT_EQ(read, expected) << "round " << round;
    // The texts agree even in rounds where the images do not: moving a lone second prerequisite to
    // the first place leaves the written line as it was.
    EXPECT_EQ(RulesText(read), RulesText(tables));

    TablesImage fromCsv = DefaultTables();
    ImportReport csv = ReadRulesCsv(CsvText(tables), "tables.csv", fromCsv);
    ASSERT_TRUE(csv.Accepted()) << Joined(csv.problems);
    // The spreadsheet has separate Prerequisite1 and Prerequisite2 columns, so an empty first with
    // a filled second survives, and the result is compared with the original tables and not with
    // AsWritten.
    ASSERT_EQ(fromCsv, tables) << "round " << round;  // exact, the prerequisites too
  }
  // Keeps the comparison honest: if no round had produced the swapped case, the difference between
  // the two files would have gone untested.
  EXPECT_GT(swapped, 0) << "no table had a second prerequisite without a first";
}

// Whatever a damaged settings block holds, reading a written file and writing it again gives
// the same bytes: the next Save writes what the last one wrote.
TEST(RulesRoundTrip, AnyBytesWriteTheSameFileAgain) {
  std::mt19937 random(1919);
  for (int round = 0; round < 20; ++round) {
    TablesImage tables;
    for (uint8_t& byte : tables) byte = static_cast<uint8_t>(random());
    const std::string text = RulesText(tables);
    // Reads over a copy of the same damaged image. Where the file leaves a value unsaid and the
    // reader keeps the old one, that old value must be the one the text was written from, or the
    // second text could differ.
    TablesImage read = tables;
    ASSERT_TRUE(ReadRulesIni(text, "RULES.INI", read).Accepted());
    // Texts are compared here, not images: random bytes may hold values that the file does not
    // carry one to one, and what has to stay stable is the output.
    EXPECT_EQ(RulesText(read), text) << "round " << round;
    TablesImage fromCsv = tables;
    ASSERT_TRUE(ReadRulesCsv(CsvText(tables), "t.csv", fromCsv).Accepted());
    EXPECT_EQ(CsvText(fromCsv), CsvText(tables)) << "round " << round;
  }
}

// --- The spreadsheet ----------------------------------------------------------------------

TEST(RulesCsv, ExportIsQuotedOnlyWhereNeededWithCrLf) {
  const std::string text = CsvText(DefaultTables());
  // The 62 characters end just after Guard, so this checks the first nine columns and their order
  // without listing the whole header.
  ASSERT_EQ(text.substr(0, 62), "Category,Section,Name,Ammo,Armor,Cloakable,Cost,Explodes,Guard");
  EXPECT_NE(text.find(",Points,Prerequisite1,Prerequisite2,Primary,"), std::string::npos);
  // A cell is empty both for no weapon and for a column that the category does not have, which
  // accounts for the run of commas at the end. The owners are quoted because their text contains a
  // comma; the weapon called NONE appears as the word none, as in the building's row below.
  EXPECT_NE(text.find("\r\ninfantry,DOG,Attack dog,-1,none,no,200,no,7,no,\"allies,soviet\",5,KENN,,DogJaw,,0,0,no,5,"
                      "12,3,no,no,no,no,no,yes,,4,,,,,,,,,,,\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nvehicle,1TNK,Light tank,-1,heavy,no,700,no,0,no,allies,30,WEAP,,75mm,,5,0,no,4,300,4,no,no,"
                      ",,,,0,9,,,,,,,,,,,\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nbuilding,MSLO,Missile Silo,-1,heavy,,2500,yes,,,\"allies,soviet\",90,STEK,,none,,0,,no,5,"),
            std::string::npos);
  size_t rows = 0;
  // Steps over both characters of each line end found. One header row and 72 objects make 73 rows.
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
  EXPECT_EQ(rows, 1u + 14 + 26 + 32);
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Nothing tells the reader which separator is used; it has to take it from the text. The section
// name may be in any case or in brackets, and the order of columns is free because cells are
// matched by the header.
TEST(RulesCsv, SpreadsheetWaysAreTaken) {
  // Semicolons, a byte order mark, columns in another order and case, a formula column,
  // quotes with "" inside, LF line ends, a trailing empty row.
  const std::string text =
      "\xEF\xBB\xBFsection;COST;Total;Owner;name;speed\n"
      "1tnk;+900;=B2*2;\"soviet,allies\";\"The \"\"light\"\" one\";12\n"
      "[E1]; 120 ;x;soviet;;4\n"
      ";;;;;\n";
  TablesImage tables = DefaultTables();
  ImportReport report = ReadRulesCsv(text, "tables.csv", tables);
  ASSERT_TRUE(report.Accepted()) << Joined(report.problems);
  EXPECT_EQ(Tank(tables).Cost, 900);
  EXPECT_EQ(Tank(tables).Owner, 2);
  EXPECT_EQ(Tank(tables).Speed, 12);
  const auto* e1 = reinterpret_cast<const InfantryRecord*>(RecordIn(tables, Category::Infantry, 2));
  EXPECT_EQ(e1->Cost, 120);
  EXPECT_EQ(e1->Owner, 0);
  // The ignored one is the Total column: its cells, a formula and an x, are neither computed nor
  // refused. The name column is known and therefore not counted, though a name that differs from
  // the built-in one changes nothing.
  EXPECT_EQ(report.ignoredKeys, 1);
  // The two rows give six values for Cost, Owner and Speed, and five count as changes: a cell that
  // repeats what the table already holds is not one.
  EXPECT_EQ(report.changed, 5);
  EXPECT_EQ(ImportSummary(report, "tables.csv"), "Imported tables.csv: 5 values changed, " +
                                                     std::to_string(report.notes.size()) + " notes; 1 column ignored.");
  // A missing column keeps its field.
  EXPECT_EQ(Tank(tables).Strength, 300);

  // Tabs.
  tables = DefaultTables();
  ASSERT_TRUE(ReadRulesCsv("Section\tCost\r\nIRON\t1234\r\n", "t.csv", tables).Accepted());
  EXPECT_EQ(reinterpret_cast<const BuildingRecord*>(RecordIn(tables, Category::Building, 1))->Cost, 1234);
}

TEST(RulesCsv, RefusedRowsSayWhyAndChangeNothing) {
  const std::pair<std::string, std::string> cases[] = {
      {"Section,Cost\r\n1TNK,40000\r\n", "tables.csv line 2: [1TNK] Cost=40000: out of range -32768..32767"},
      {"Section;Cost\r\n1TNK;1,5\r\n", "tables.csv line 2: [1TNK] Cost=1,5: not a whole number"},
      {"Section,Cost\r\nXTNK,5\r\n", "tables.csv line 2: unknown section XTNK; did you mean [1TNK]?"},
      {"Section,Cost\r\nDgo,5\r\n", "tables.csv line 2: unknown section Dgo; did you mean [DOG]?"},
      {"Section,Cost\r\nQQQQ,5\r\n", "tables.csv line 2: unknown section QQQQ"},
      {"Section,Cost\r\n1TNK,5\r\n1tnk,6\r\n", "tables.csv line 3: [1TNK]: section repeated (first at line 2)"},
      {"Section,Cloakable\r\nIRON,no\r\n", "tables.csv line 2: [IRON] Cloakable=no: a building has no Cloakable"},
      {"Section,Prerequisite1\r\n1TNK,XXX\r\n", "tables.csv line 2: [1TNK] Prerequisite1=XXX: unknown building code XXX"},
      {"Category,Section\r\nbuilding,1TNK\r\n", "tables.csv line 2: [1TNK]: Category building, but it is a vehicle"},
      {"Cost,Speed\r\n5,6\r\n", "tables.csv line 1: no Section column"},
      {"Section,Cost,cost\r\n", "tables.csv line 1: column cost appears twice (columns 2 and 3)"},
      {"Section,Cost\r\n1TNK,5,6\r\n", "tables.csv line 2: more cells than the header has columns"},
      {"Section,Name\r\n1TNK,\"open\r\n", "tables.csv line 2: a quote that is not closed"},
  };
  const TablesImage before = DefaultTables();
  for (const auto& [text, message] : cases) {
    TablesImage tables = before;
    ImportReport report = ReadRulesCsv(text, "tables.csv", tables);
    ASSERT_FALSE(report.Accepted()) << message;
    EXPECT_EQ(report.problems[0], message);
    EXPECT_EQ(tables, before) << message;
  }
}

// The extension decides, in any case of letters, and it must be an extension: the bare name "csv"
// does not qualify.
TEST(RulesImport, TheNameDecidesTheReader) {
  EXPECT_TRUE(IsCsvName("a/b/Tables.CSV"));
  EXPECT_TRUE(IsCsvName("x.csv"));
  EXPECT_FALSE(IsCsvName("RULES.INI"));
  EXPECT_FALSE(IsCsvName("csv"));
  TablesImage tables = DefaultTables();
  // The message shows just the last part of the path. Read as an INI file the same text would give
  // quite another problem, so this message also proves which reader was chosen.
  ImportReport report = ReadRulesFileText("Section,Cost\r\n1TNK,40000\r\n", "/some/dir/my.csv", tables);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0], "my.csv line 2: [1TNK] Cost=40000: out of range -32768..32767");
}

// --- What the import names -----------------------------------------------------------------

TEST(RulesImportReport, ChangesAreNamedOneALineInTableOrder) {
  // The file names the tank before the dog and Prerequisite before Owner, while the list comes out
  // in the order of the tables and their fields. The order must not depend on how a user arranged
  // the file. The [IRON] key is ignored and so brings no line, and Prerequisite is one change
  // though it covers two fields.
  TablesImage tables = DefaultTables();
  const std::string text = "[1TNK]\r\nPrimary=none\r\nCost=1\r\n[DOG]\r\nCost=1234\r\nPrerequisite=KENN,DOME\r\n"
                           "Owner=soviet\r\n[IRON]\r\nCloakable=yes\r\n";
  ImportReport report = ReadRulesIni(text, "RULES.INI", tables);
  ASSERT_TRUE(report.Accepted()) << Joined(report.problems);
  std::vector<std::string> lines;
  for (const ValueChange& change : report.changes) lines.push_back(ChangeLine(change));
  const std::vector<std::string> expected = {
      "[DOG] Cost: 200 -> 1234", "[DOG] Owner: A,S (allies,soviet) -> S (soviet)",
      "[DOG] Prerequisite: Kennel (KENN) -> Kennel (KENN), Radar dome (DOME)", "[1TNK] Cost: 700 -> 1",
      "[1TNK] Primary: 75mm cannon (75mm) -> NONE"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(report.changed, 5);

  // No weapon, which leaves the file's lines, is not the weapon called NONE.
  tables = DefaultTables();
  // Rebuilds the dog's section from the written file: 7 is the length of its heading line, and 400
  // characters have to be enough to reach the empty line after it, where the next step cuts.
  const std::string complete =
      "[DOG]\r\n" + RulesText(DefaultTables()).substr(RulesText(DefaultTables()).find("[DOG]\r\n") + 7, 400);
  const std::string section = complete.substr(0, complete.find("\r\n\r\n") + 2);
  std::string withoutPrimary;
  // Copies line by line, each with its line end, and leaves out Primary. The section ends with a
  // line end, so the search always finds one.
  for (size_t at = 0; at < section.size();) {
    const size_t end = section.find("\r\n", at) + 2;
    const std::string line = section.substr(at, end - at);
    if (line.rfind("Primary=", 0) != 0) withoutPrimary += line;
    at = end;
  }
  report = ReadRulesIni(withoutPrimary, "RULES.INI", tables);
  ASSERT_TRUE(report.Accepted()) << Joined(report.problems);
  // Exactly one change shows two things at once: the missing line was taken as 0, and the lines
  // that were left gave back the built-in values.
  ASSERT_EQ(report.changes.size(), 1u) << withoutPrimary;
  EXPECT_EQ(ChangeLine(report.changes[0]), "[DOG] Primary: Dog bite (DogJaw) -> no weapon");
}

TEST(RulesImportReport, IgnoredKeysAndNearMissSectionsAreNamed) {
  struct Case {
    std::string text;
    const char* note;  // nullptr: only counted
    int keys, sections;
  };
  // A hint is offered for a misspelt key, but a word that is a real key of another category is
  // explained as such. Unknown sections get a note only when they resemble an object's name:
  // [1TKN] does, while [General], [AI] and [Something] belong to other uses and are merely
  // counted.
  const Case cases[] = {
      {"[E1]\r\nCost=5\r\nStrenght=5\r\n", "RULES.INI line 3: [E1] Strenght= is not an infantry key; did you mean Strength?", 1, 0},
      {"[E1]\r\nsped=5\r\n", "RULES.INI line 2: [E1] sped= is not an infantry key; did you mean Speed?", 1, 0},
      {"[IRON]\r\nSpeed=5\r\n", "RULES.INI line 2: [IRON] Speed= is not a building key (Speed is an infantry and a vehicle key)", 1, 0},
      // A key of another kind gets no hint from the object's own keys ("Owner" is near "Power").
      {"[E1]\r\nPower=5\r\n", "RULES.INI line 2: [E1] Power= is not an infantry key (Power is a building key)", 1, 0},
      {"[1TNK]\r\nc4=yes\r\n", "RULES.INI line 2: [1TNK] c4= is not a vehicle key (C4 is an infantry key)", 1, 0},
      {"[IRON]\r\nPowr 5\r\n", "RULES.INI line 2: [IRON] Powr 5: not a key=value line", 1, 0},
      {"[E1]\r\n[DOGX]\r\nCost=1\r\n", "RULES.INI line 2: [DOGX] is no object's section; did you mean [DOG]?", 0, 1},
      {"[E1]\r\n[1TKN]\r\n", "RULES.INI line 2: [1TKN] is no object's section; did you mean [1TNK]?", 0, 1},
      {"[E1]\r\n[General]\r\nCost=1\r\n", nullptr, 0, 1},
      {"[E1]\r\n[AI]\r\n", nullptr, 0, 1},
      {"[E1]\r\n[Something]\r\n", nullptr, 0, 1},
  };
  for (const Case& c : cases) {
    TablesImage tables = DefaultTables();
    ImportReport report = ReadRulesIni(c.text, "RULES.INI", tables);
    ASSERT_TRUE(report.Accepted()) << c.text << Joined(report.problems);
    EXPECT_EQ(report.ignoredKeys, c.keys) << c.text;
    EXPECT_EQ(report.ignoredSections, c.sections) << c.text;
    if (c.note) {
      EXPECT_TRUE(HasNote(report, c.note)) << Joined(report.notes);
    } else {
      // Such a file still gets other notes, for instance about missing objects, so the check is
      // for the absence of this one wording and not for an empty list.
      for (const std::string& note : report.notes) EXPECT_EQ(note.find("is no object's section"), std::string::npos) << note;
    }
  }
  // A file full of them names the first ten and counts the rest.
  std::string many = "[E1]\r\n";
  // The same unknown key 5000 times is no repeated key, which would be refused, but 5000 ignored
  // ones. The count stays exact while the list of notes stays short, so a wrong file cannot bury
  // the user in messages.
  for (int i = 0; i < 5000; ++i) many += "Strenght=1\r\n";
  TablesImage tables = DefaultTables();
  ImportReport report = ReadRulesIni(many, "RULES.INI", tables);
  EXPECT_EQ(report.ignoredKeys, 5000);
  EXPECT_LT(report.notes.size(), 20u);
  EXPECT_TRUE(HasNote(report, "RULES.INI: further ignored keys and sections are only counted"));
}

TEST(RulesImportReport, AFileThatCarriesNoObjectIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "rules.ini: no object sections: is this a RULES.INI?"},
      {"\xEF\xBB\xBF", "rules.ini: no object sections: is this a RULES.INI?"},
      {"[General]\r\nCost=1\r\n[DOGX]\r\n", "rules.ini: no object sections: is this a RULES.INI?"},
      {"PK\x03\x04\x14\x00", "rules.ini: a spreadsheet file: save it as CSV (comma or semicolon separated)"},
      {"; only a comment\n", "rules.ini: no object sections: is this a RULES.INI?"},
  };
  for (const auto& [text, message] : cases) {
    TablesImage tables = DefaultTables();
    ImportReport report = ReadRulesFileText(text, "rules.ini", tables);
    ASSERT_FALSE(report.Accepted()) << message;
    // The last problem is compared here, not the first, as the verdict on the whole file comes
    // after whatever was found on the way.
    EXPECT_EQ(report.problems.back(), message);
    EXPECT_EQ(tables, DefaultTables());
  }
  const std::pair<std::string, std::string> sheets[] = {
      {"Section,Cost\r\n", "t.csv: no object rows: expected a header row and a row per object"},
      {"Section,Cost\r\n,\r\n,,\r\n", "t.csv: no object rows: expected a header row and a row per object"},
      {"\xEF\xBB\xBF", "t.csv: empty; no header row"},
      {"PK\x03\x04\x14\x00", "t.csv: a spreadsheet file: save it as CSV (comma or semicolon separated)"},
  };
  // The same kinds of empty input get other words under a .csv name, because the user must be told
  // about a header and rows and not about sections. Rows made only of separators count as no rows.
  for (const auto& [text, message] : sheets) {
    TablesImage tables = DefaultTables();
    ImportReport report = ReadRulesFileText(text, "t.csv", tables);
    ASSERT_FALSE(report.Accepted()) << message;
    EXPECT_EQ(report.problems.back(), message);
  }
}

TEST(RulesImportReport, EachObjectHasItsOwnNumberInTableOrder) {
  // Objects are counted from 1 within a category, but this number runs from 0 across all three
  // without a gap. The last check therefore also proves that it stays below ObjectCount and can
  // index an array of that size.
  int expected = 0;
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      EXPECT_EQ(ObjectNumber({category, i}), expected++) << SectionName(category, i);
  EXPECT_EQ(expected, ObjectCount);
}

TEST(RulesImportReport, TheFinishHandsTheCopyBackOnlyWhenNothingWasRefused) {
  // Plays the part of a reader: it fills a private copy and leaves the decision to FinishImport.
  // That is what makes an import all or nothing, since the caller's tables are written in one
  // place only.
  TablesImage defaults = DefaultTables();
  const int16_t cost = Tank(defaults).Cost;
  TablesImage read = defaults;
  Tank(read).Cost = 1234;
  Tank(read).Speed = 3;

  TablesImage tables = DefaultTables();
  ImportReport refused;
  refused.Refuse("t.ini line 1: refused");
  // The report is moved in and comes back as the result, so it has to be assigned again before it
  // is looked at.
  refused = FinishImport(std::move(refused), read, tables);
  EXPECT_EQ(tables, DefaultTables());
  EXPECT_TRUE(refused.changes.empty());
  EXPECT_EQ(refused.changed, 0);

  const ImportReport accepted = FinishImport(ImportReport{}, read, tables);
  EXPECT_EQ(tables, read);
  ASSERT_EQ(accepted.changed, 2);
  // Old and new value must both be in the list, so the comparison has to be made before the copy
  // overwrites the tables: afterwards 1234 would be compared with itself.
  ASSERT_EQ(accepted.changes.size(), 2u);
  EXPECT_EQ(ChangeLine(accepted.changes[0]), "[1TNK] Cost: " + std::to_string(cost) + " -> 1234");
}

TEST(RulesCsv, SeparatorLinesTotalRowsAndQuotes) {
  struct Case {
    std::string text;
    // Because 0 marks a refusal, no accepted case may set Cost to 0.
    int16_t cost;          // 1TNK's Cost after an accepted import; 0: refused
    const char* message;   // the note, or the first problem
  };
  const Case cases[] = {
      {"sep=;\r\nSection;Cost\r\n1TNK;1,5\r\n", 0, "t.csv line 3: [1TNK] Cost=1,5: not a whole number"},
      {"sep=,\r\nSection;Name,Cost\r\n1TNK;x,905\r\n", 0, "t.csv line 2: no Section column"},
      {"sep=;\r\nSection;Cost\r\n1TNK;905\r\n", 905, "t.csv: 71 objects not in the file kept their values"},
      {"SEP=\t\nSection\tCost\n1TNK\t1,5\n", 0, "t.csv line 3: [1TNK] Cost=1,5: not a whole number"},
      {"sep=\t\nSection\tCost\n1TNK\t907\n", 907, "t.csv: 71 objects not in the file kept their values"},
      {"sep=|\r\nSection|Cost\r\n", 0, "t.csv line 1: sep=|: the separator must be a comma, a semicolon or a tab"},
      {"Section,Cost\r\n1TNK,908\r\n,99999\r\n\r\nTotal,99999\r\n", 908,
       "t.csv line 5: the row Total names no object and was ignored"},
      {"Section,Cost\r\n1TNK,908\r\n,99999\r\n\r\n", 908, "t.csv line 3: 2 rows with no Section were ignored (the first here)"},
      {"Section,Cost\r\n1TNK,909\r\n,=SUM(B2)\r\n", 909, "t.csv line 3: a row with no Section was ignored"},
      {"Section,Name,Cost\r\n1TNK,Light,5\r\nE1,\"Rifle,6\r\nE2,\"x\",7\r\n", 0,
       "t.csv line 3: a quote that is not closed (text after the closing quote)"},
      {"Section,Name,Cost\r\n1TNK,Light,5\r\nE1,\"Rifle,6\r\nE2,x,7\r\n", 0, "t.csv line 3: a quote that is not closed"},
      {"Section,Name,Cost\r\n1TNK,\"Light\r\ntank\",910\r\n", 910, "t.csv: 71 objects not in the file kept their values"},
      {"Category,Section\r\nvehicle,E1\r\n", 0, "t.csv line 2: [E1]: Category vehicle, but it is an infantry"},
      {"Section,Speed\r\nIRON,5\r\n", 0, "t.csv line 2: [IRON] Speed=5: a building has no Speed"},
      {"Section,Primary\r\n1TNK,75nm\r\n", 0, "t.csv line 2: [1TNK] Primary=75nm: not a weapon name (nearest: 75mm)"},
  };
  for (const Case& c : cases) {
    TablesImage tables = DefaultTables();
    ImportReport report = ReadRulesCsv(c.text, "t.csv", tables);
    if (c.cost == 0) {
      ASSERT_FALSE(report.Accepted()) << c.text;
      EXPECT_EQ(report.problems[0], c.message) << c.text;
      EXPECT_EQ(tables, DefaultTables());
    } else {
      ASSERT_TRUE(report.Accepted()) << c.text << Joined(report.problems);
      EXPECT_EQ(Tank(tables).Cost, c.cost) << c.text;
      EXPECT_TRUE(HasNote(report, c.message)) << c.text << Joined(report.notes);
    }
  }
}

// With 8000 columns of one name, a check that compares each column with all the earlier ones would
// need about 32 million comparisons. The steady clock is used because it never jumps when the
// system time is set.
TEST(RulesCsv, AHeaderThatRepeatsOneNameIsCheckedInLinearTime) {
  std::string text = "Section";
  for (int i = 0; i < 8000; ++i) text += ",Cost";
  text += "\r\n1TNK\r\n";
  TablesImage tables = DefaultTables();
  const auto start = std::chrono::steady_clock::now();
  ImportReport report = ReadRulesCsv(text, "t.csv", tables);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);
  // The 8000 Cost columns make 7999 repeats. Ten are listed and 7989 only counted. Columns are
  // numbered from 1 with Section first, so the first Cost is column 2 and the tenth repeat is
  // column 12.
  ASSERT_EQ(report.problems.size(), ListedProblems);
  EXPECT_EQ(report.problems[0], "t.csv line 1: column Cost appears twice (columns 2 and 3)");
  EXPECT_EQ(report.problems[9], "t.csv line 1: column Cost appears twice (columns 2 and 12)");
  EXPECT_EQ(report.moreProblems, 7999 - 10);
  EXPECT_EQ(tables, DefaultTables());
}

TEST(RulesImportReport, NearWordsAndArticles) {
  // Two neighbouring letters swapped count as one step, so Strenght is 1 away from Strength, and
  // case does not count. An empty word is as far off as the other word is long.
  const std::tuple<const char*, const char*, int> distances[] = {
      {"Strenght", "Strength", 1}, {"DOGX", "DOG", 1}, {"dog", "DOG", 0}, {"AI", "E1", 2},
      {"", "Cost", 4}, {"Speeed", "Speed", 1}, {"Sight", "Speed", 4},
  };
  for (const auto& [a, b, d] : distances) EXPECT_EQ(WordDistance(a, b), d) << a << " " << b;
  EXPECT_TRUE(NearEnough("Strenght", "Strength"));
  // A distance of 2 is the whole of a two-letter word, so AI must not be offered as a slip for E1:
  // nearness depends on the length too.
  EXPECT_FALSE(NearEnough("AI", "E1"));
  EXPECT_EQ(ArticleWord(Category::Infantry), "an infantry");
  EXPECT_EQ(ArticleWord(Category::Vehicle), "a vehicle");
  EXPECT_EQ(ArticleWord(Category::Building), "a building");
}

// --- The words a user reads -----------------------------------------------------------------

TEST(ImportWords, ChangeLinesSayThePageWordsWithTheFileWordBeside) {
  // [1TNK] as built in: 75mm, WEAP, allies, heavy.
  const std::pair<const char*, const char*> cases[] = {
      {"Primary=0", "[1TNK] Primary: 75mm cannon (75mm) -> no weapon"},
      {"Primary=none", "[1TNK] Primary: 75mm cannon (75mm) -> NONE"},
      {"Primary=M1Carbine", "[1TNK] Primary: 75mm cannon (75mm) -> Rifle (M1Carbine)"},
      {"Secondary=Camera", "[1TNK] Secondary: no weapon -> Camera"},
      {"Prerequisite=0", "[1TNK] Prerequisite: War factory (WEAP) -> no building"},
      {"Prerequisite=0,DOME", "[1TNK] Prerequisite: War factory (WEAP) -> none, Radar dome (DOME)"},
      {"Prerequisite=WEAP,FIX", "[1TNK] Prerequisite: War factory (WEAP) -> War factory (WEAP), Service depot (FIX)"},
      {"Owner=allies,soviet", "[1TNK] Owner: A (allies) -> A,S (allies,soviet)"},
      {"Armor=light", "[1TNK] Armor: heavy -> light"},
      {"Cloakable=yes", "[1TNK] Cloakable: no -> yes"},
      {"Cost=-5", "[1TNK] Cost: 700 -> -5"},
  };
  // One line, one change: the section is partial, so the keys it leaves out add nothing to the
  // list. Primary=0 takes the weapon away and Primary=none sets the weapon called NONE, and the
  // two read differently. "0,DOME" is how a file can say a second prerequisite without a first.
  for (const auto& [line, expected] : cases) {
    TablesImage tables = DefaultTables();
    const ImportReport report = ReadRulesIni(FileWithLine(line), "RULES.INI", tables);
    ASSERT_TRUE(report.Accepted()) << line << "\n" << Joined(report.problems);
    ASSERT_EQ(report.changes.size(), 1u) << line;
    EXPECT_EQ(ChangeLine(report.changes[0]), expected) << line;
  }
}

TEST(ImportWords, EachChangeKnowsTheLineThatGaveIt) {
  // The value's own line; a 0 that a complete section says by leaving the key out: the
  // section's line; a spreadsheet's: the row's.
  const std::string written = RulesText(DefaultTables());
  const size_t at = written.find("[DOG]\r\n");
  std::string dog = written.substr(at, written.find("\r\n\r\n", at) + 2 - at);
  // The 16 characters are the line "Primary=DogJaw" with its line end. The rest is a complete
  // section, so the missing key means 0 and becomes a change that has no line of its own.
  dog.erase(dog.find("Primary=DogJaw\r\n"), 16);
  struct Case {
    std::string name, text;
    const char* key;
    int line;
  };
  const Case cases[] = {
      {"r.ini", FileWithLine("Cost=5"), "Cost", 4},
      {"r.ini", "; mine\r\n\r\n" + dog, "Primary", 3},
      {"r.csv", "Section,Cost\r\nE1,100\r\n\r\n1TNK,5\r\n", "Cost", 4},
  };
  for (const Case& c : cases) {
    TablesImage tables = DefaultTables();
    const ImportReport report = ReadRulesFileText(c.text, c.name, tables);
    ASSERT_TRUE(report.Accepted()) << c.text << Joined(report.problems);
    ASSERT_EQ(report.changes.size(), 1u) << c.text;
    EXPECT_EQ(std::string(report.changes[0].field->key), c.key) << c.text;
    EXPECT_EQ(report.changes[0].line, c.line) << c.text;
  }
}

TEST(ImportWords, SpreadsheetRowsAndColumnsAsTheUserMeetsThem) {
  struct Case {
    std::string text;
    int16_t cost;         // 1TNK's Cost after the import; 0: refused
    const char* message;  // a note it gives, or its first problem
  };
  // A Cost of 700 means that the built-in value was kept. A message starting with a comma is only
  // a part of a note, as the list of missing columns is long; the others are compared whole.
  const Case cases[] = {
      // A row that fills no cell keeps every value, as an empty section does.
      {"Section,Primary\r\nDOG\r\n", 700, "t.csv line 2: [DOG]: a row with no values; it kept them all"},
      {"Section,Primary,Cost\r\nDOG,,\r\n1TNK,75mm,701\r\n", 701, "t.csv line 2: [DOG]: a row with no values; it kept them all"},
      // A spreadsheet's own label rows are passed over with one note, as blank ones are.
      {"Section,Cost\r\n1TNK,702\r\nTotal,9999\r\n", 702, "t.csv line 3: the row Total names no object and was ignored"},
      {"Section,Cost\r\n1TNK,703\r\nSum,9999\r\n", 703, "t.csv line 3: the row Sum names no object and was ignored"},
      {"Section,Cost\r\n1TNK,704\r\nSUM,9999\r\n", 704, "t.csv line 3: the row SUM names no object and was ignored"},
      {"Section,Cost\r\n1TNK,705\r\nGrand total:,9999\r\n", 705,
       "t.csv line 3: the row Grand total: names no object and was ignored"},
      {"Section,Cost\r\n1TNK,706\r\nTotal,1\r\nAverage cost,2,3\r\n", 706,
       "t.csv line 3: 2 rows that name no object (the first: Total) were ignored"},
      {"Section,Cost\r\nTotal,1\r\n", 0, "t.csv: no object rows: expected a header row and a row per object"},
      // A code, a misspelt name or a word with a digit is no label.
      {"Section,Cost\r\n1TNK,5\r\nTOTL,1\r\n", 0, "t.csv line 3: unknown section TOTL"},
      {"Section,Cost\r\n1TNK,5\r\njep,1\r\n", 0, "t.csv line 3: unknown section jep; did you mean [JEEP]?"},
      {"Section,Cost\r\n1TNK,5\r\nTotal 2,1\r\n", 0, "t.csv line 3: unknown section Total 2"},
      // The note of missing columns names the columns there are.
      {"Section,Cost,Prerequisite1\r\n1TNK,707,WEAP\r\n", 707, ", Prerequisite2, "},
      {"Section,Cost\r\n1TNK,708\r\n", 708, ", Prerequisite1, Prerequisite2, "},
  };
  for (const Case& c : cases) {
    TablesImage tables = DefaultTables();
    const ImportReport report = ReadRulesCsv(c.text, "t.csv", tables);
    if (c.cost == 0) {
      ASSERT_FALSE(report.Accepted()) << c.text;
      EXPECT_EQ(report.problems[0], c.message) << c.text;
      EXPECT_EQ(tables, DefaultTables()) << c.text;
      continue;
    }
    ASSERT_TRUE(report.Accepted()) << c.text << Joined(report.problems);
    EXPECT_EQ(Tank(tables).Cost, c.cost) << c.text;
    TablesImage expected = DefaultTables();
    // The expected image is the built-in one with just the Cost replaced, so a label or blank row
    // that leaked a value into some object would be found.
    Tank(expected).Cost = c.cost;
    EXPECT_EQ(tables, expected) << c.text;  // nothing else changed
    bool found = false;
    for (const std::string& note : report.notes)
      found = found || (c.message[0] == ',' ? note.rfind("t.csv: no column ", 0) == 0 && note.find(c.message) != std::string::npos
                                            : note == c.message);
    EXPECT_TRUE(found) << c.text << Joined(report.notes);
    // In a spreadsheet there is no column called plain Prerequisite, which is the INI key for both
    // fields. A note that listed it would send the user looking for a column that cannot exist.
    for (const std::string& note : report.notes) EXPECT_EQ(note.find("Prerequisite,"), std::string::npos) << note;
  }
}

TEST(ImportWords, RefusedTextIsShownCutToFortyCharacters) {
  EXPECT_EQ(ExcerptChars, 40u);
  // The limit counts characters, not bytes. Forty are shown whole; from 41 on, 37 are kept and
  // three dots bring the length back to 40.
  const std::string x40(40, 'x'), x37(37, 'x'), long1(100000, '7');
  std::string e50, e37;
  for (int i = 0; i < 50; ++i) e50 += "\xC3\xA9";  // é
  for (int i = 0; i < 37; ++i) e37 += "\xC3\xA9";
  // Bytes that continue no UTF-8 sequence count one each.
  const std::string stray50(50, '\x80'), stray37(37, '\x80');
  // The e37 text with abc is 77 bytes but 40 characters, so it is left whole. In the last case the
  // first two bytes form one character and the stray bytes count singly, so the cut falls after 37
  // characters, which are 38 bytes, and never inside a character.
  const std::pair<std::string, std::string> shown[] = {
      {"", ""}, {x40, x40}, {x40 + "y", x37 + "..."}, {e50, e37 + "..."}, {e37 + "abc", e37 + "abc"},
      {stray50, stray37 + "..."}, {"\xC3" + stray50, "\xC3" + std::string(37, '\x80') + "..."},
  };
  for (const auto& [text, expected] : shown) EXPECT_EQ(Excerpt(text), expected) << text.size();

  struct Case {
    std::string name, text, problem;
  };
  // Each quoted piece is cut by itself: in the Prerequisite case the whole value keeps "WEAP," and
  // 32 letters, together 37, while the code named after it keeps 37 letters of its own. The key
  // and the section in front do not use up any of the forty.
  const Case cases[] = {
      {"r.ini", FileWithLine("Cost=" + long1), "r.ini line 4: [1TNK] Cost=" + std::string(37, '7') + "...: out of range -32768..32767"},
      {"r.ini", FileWithLine("Cost=" + x40 + "y"), "r.ini line 4: [1TNK] Cost=" + x37 + "...: not a whole number"},
      {"r.ini", FileWithLine("Prerequisite=WEAP," + x40 + "y"),
       "r.ini line 4: [1TNK] Prerequisite=WEAP," + std::string(32, 'x') + "...: unknown building code " + x37 + "..."},
      {"r.ini", "[1TNK" + x40 + "\r\n", "r.ini line 1: [1TNK" + std::string(32, 'x') + "...: no closing ]"},
      {"r.csv", "Section,Cost\r\n" + std::string(41, 'X') + ",5\r\n", "r.csv line 2: unknown section " + std::string(37, 'X') + "..."},
      {"r.csv", "Category,Section\r\n" + x40 + "y,1TNK\r\n", "r.csv line 2: [1TNK]: Category " + x37 + "..., but it is a vehicle"},
  };
  for (const Case& c : cases) {
    TablesImage tables = DefaultTables();
    const ImportReport report = ReadRulesFileText(c.text, c.name, tables);
    ASSERT_FALSE(report.Accepted()) << c.problem;
    EXPECT_EQ(report.problems[0], c.problem);
  }
}

}  // namespace
