// Where Windows' profile reader, the game's, reads a RULES.INI otherwise than the importer:
// the line scanner's two readings, the notes of an import, and --write-into's refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_files/ini_lines.h"
#include "rule_files/ini_reader.h"
#include "rule_files/object_lookup.h"
#include "rule_files/rules_writer.h"
#include "rule_files/write_into_plan.h"
#include "rules/fields.h"
#include "support/modder_rules.h"

namespace {

// Feeds small RULES.INI texts to the line scanner, the importer and the writer, and checks where
// the importer's reading and the game's part. The import tests start from a fresh copy of
// DefaultTables, let ReadRulesIni write into it, and then look at the report's notes, its count of
// differing lines and the resulting values. The --write-into test goes the other way: it changes a
// table first and checks the merged text or the refusal. Tables are reached by section and key
// through the helpers below, so no test depends on what another left behind.
ObjectRef Object(const char* section) {
  // Zeroed because EXPECT_TRUE does not stop the test: an unknown section is reported by name, and
  // the caller still gets a defined reference.
  ObjectRef object{};
  EXPECT_TRUE(FindObject(section, object)) << section;
  return object;
}

// Finds the record through the section's category and index, then the field through the key. The
// result of FindField is dereferenced at once, so the key must exist in that section's category.
int16_t Value(const TablesImage& tables, const char* section, const char* key) {
  const ObjectRef o = Object(section);
  return ReadField(RecordIn(tables, o.category, o.index), RefOf(*FindField(key, o.category), o.category));
}

// Takes the same path as Value, so what is set here is what Value returns for the same section and
// key. The same precondition on the key holds.
void SetValue(TablesImage& tables, const char* section, const char* key, int16_t value) {
  const ObjectRef o = Object(section);
  WriteField(RecordIn(tables, o.category, o.index), RefOf(*FindField(key, o.category), o.category), value);
}

// The last line gets its newline too: "a" and "b" give "a\nb\n", and an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The notes that say the game may read a line otherwise.
std::vector<std::string> OtherwiseNotes(const ImportReport& report) {
  // The notes are picked by their wording and keep their order, so notes[0] is the first one
  // reported. The closing "more lines the game may read differently" note holds the same words and
  // is counted as well.
  std::vector<std::string> notes;
  for (const std::string& note : report.notes)
    if (note.find("the game may read") != std::string::npos) notes.push_back(note);
  return notes;
}

TEST(IniLines, EachLineIsReadBothWays) {
  struct Case {
    const char* content;
    LineKind importer, game;
    const char* importerName;
    const char* importerValue;
    const char* gameName;
    const char* gameValue;
  };
  // The importer cuts at ';' and ends a section name at the first ']', while the game keeps the
  // comment and goes on to the last ']'. So "[DOG] ; the dog [infantry]" is DOG for one and "DOG]
  // ; the dog [infantry" for the other. Control characters around a name stay part of it for the
  // importer, but the game drops them. A bare "Cost" is a key only for the game, "=5" only for the
  // importer.
  const Case cases[] = {
      {"", LineKind::Blank, LineKind::Blank, "", "", "", ""},
      {" \t ", LineKind::Blank, LineKind::Blank, "", "", "", ""},
      {"  ; note", LineKind::Comment, LineKind::Comment, "", "", "", ""},
      {"\v; note", LineKind::Other, LineKind::Comment, "\v", "", "", ""},
      {"[E1]", LineKind::Header, LineKind::Header, "E1", "", "E1", ""},
      {" [ E1 ] junk", LineKind::Header, LineKind::Header, "E1", "", "E1", ""},
      {"[DOG] ; the dog [infantry]", LineKind::Header, LineKind::Header, "DOG", "", "DOG] ; the dog [infantry", ""},
      {"[E1]]", LineKind::Header, LineKind::Header, "E1", "", "E1]", ""},
      {"\f[E2]", LineKind::Other, LineKind::Header, "\f[E2]", "", "E2", ""},
      {"[E1", LineKind::Other, LineKind::Other, "", "", "", ""},
      {" Cost = 150 ", LineKind::Key, LineKind::Key, "Cost", "150", "Cost", "150"},
      {"Cost=150 ; cheaper", LineKind::Key, LineKind::Key, "Cost", "150", "Cost", "150 ; cheaper"},
      {"Cost=1;x", LineKind::Key, LineKind::Key, "Cost", "1", "Cost", "1;x"},
      {"\vCost=150", LineKind::Key, LineKind::Key, "\vCost", "150", "Cost", "150"},
      {"Cost\x1A=150", LineKind::Key, LineKind::Key, "Cost\x1A", "150", "Cost", "150"},
      {"Cost", LineKind::Other, LineKind::Key, "Cost", "", "Cost", ""},
      {"=5", LineKind::Key, LineKind::Other, "", "5", "", ""},
      {"Cost=", LineKind::Key, LineKind::Key, "Cost", "", "Cost", ""},
  };
  for (const Case& c : cases) {
    const LineReading i = ImporterReading(c.content), g = GameReading(c.content);
    EXPECT_EQ(i.kind, c.importer) << QuotedLine(c.content);
    EXPECT_EQ(g.kind, c.game) << QuotedLine(c.content);
    EXPECT_EQ(i.name, c.importerName) << QuotedLine(c.content);
    EXPECT_EQ(i.value, c.importerValue) << QuotedLine(c.content);
    EXPECT_EQ(g.name, c.gameName) << QuotedLine(c.content);
    EXPECT_EQ(g.value, c.gameValue) << QuotedLine(c.content);
  }
  // "Cost" and "Cost=" both give the game a key named Cost with an empty value; the equals flag
  // alone tells them apart.
  EXPECT_FALSE(GameReading("Cost").equals);
  EXPECT_TRUE(GameReading("Cost=").equals);
  // One matching pair of quotes is taken off, single or double. A quote without its partner stays
  // in the value.
  EXPECT_EQ(GameValue("\"150\""), "150");
  EXPECT_EQ(GameValue("'x'"), "x");
  EXPECT_EQ(GameValue("\"x"), "\"x");
}

TEST(IniLines, EveryLineEndEndsALineAndSpansPointIntoTheText) {
  // Holds one of each line end: CR LF, LF alone, CR alone, and the end of the text with no line
  // end at all.
  const std::string text = "[E1]\r\nCost=1\nSpeed=2\rArmor=none";
  IniScanner scanner(text);
  IniLine line;
  std::vector<std::string> contents, ends;
  while (NextIniLine(scanner, line)) {
    contents.emplace_back(line.content);
    ends.emplace_back(line.end);
    // The size is taken after the line was added, so numbering starts at 1.
    EXPECT_EQ(line.number, static_cast<int>(contents.size()));
    if (line.importer.kind == LineKind::Key) {
      // The value must be a view into the scanned text and not into a copy, so that its place in
      // the text can be worked out from the pointer. The text therefore has to outlive the lines
      // read from it.
      EXPECT_TRUE(line.importer.value.data() >= text.data() && line.importer.value.data() < text.data() + text.size());
    }
  }
  EXPECT_EQ(contents, (std::vector<std::string>{"[E1]", "Cost=1", "Speed=2", "Armor=none"}));
  // CR LF has to count as one end. Taken as two, it would add an empty line after [E1] and shift
  // the numbers of those that follow.
  EXPECT_EQ(ends, (std::vector<std::string>{"\r\n", "\n", "\r", ""}));
}

// Each line Windows' reader reads otherwise is named, with what the importer took.
TEST(GameReading, TheLinesTheGameReadsOtherwiseAreNamed) {
  struct Case {
    std::string text;
    int line;             // the line the note names
    const char* says;     // part of the note
    int16_t importerCost; // [E1] Cost as the importer reads it onto the defaults
  };
  // The expected cost where the importer finds no Cost at all, taken from the defaults so that the
  // last case does not repeat a number kept elsewhere.
  const int16_t base = Value(DefaultTables(), "E1", "Cost");
  const Case cases[] = {
      {"[E1] ; rifle [infantry]\r\nCost=150\r\n", 1, "holds a ']' after the name", 150},
      {"[E1]\r\n\vCost=150\r\nCost=175\r\n", 2, "the game reads Cost here, not in line 3", 175},
      {"[E1]\r\n\fCost=150\r\nCost=175\r\n", 2, "control character", 175},
      {"[E1]\r\nCost\x1A=150\r\nCost=175\r\n", 2, "control character", 175},
      {"[E1]\r\nCost\r\nCost=175\r\n", 2, "has no '=': the game reads no value for Cost, not line 3's", 175},
      {"[E1]\r\nPrimary=Colt45 ; pistol\r\nCost=9\r\n", 2, "the game reads 'Colt45 ; pistol'", 9},
      {"[E1]\r\nCost=150\r\n\v[E2]\r\nSpeed=7\r\n", 3, "starts [E2] here", 150},
      {"\v[E1]\r\nCost=150\r\n[E1]\r\nCost=175\r\n", 1, "starts [E1] here", 175},
      {"[General]\r\nMoney=1\r\nMoney=2\r\n[E1]\r\nCost=9\r\n", 3, "repeats Money of line 2: the game reads the first", 9},
      {"[General]\r\nA=1\r\n[General]\r\nB=2\r\n[E1]\r\nCost=9\r\n", 3, "the game reads only the first", 9},
      {"[E1]\r\n\vCost=150\r\n", 2, "the import nowhere", base},
  };
  for (const Case& c : cases) {
    TablesImage tables = DefaultTables();
    std::vector<OtherwiseLine> lines;
    // The differing lines are collected as well, so that the report's count can be held against
    // the list below.
    const ImportReport report = ReadRulesIni(c.text, "mod.ini", tables, &lines);
    ASSERT_TRUE(report.Accepted()) << QuotedLine(c.text) << "\n" << Joined(report.problems);
    EXPECT_EQ(Value(tables, "E1", "Cost"), c.importerCost) << QuotedLine(c.text);
    const std::vector<std::string> notes = OtherwiseNotes(report);
    ASSERT_FALSE(notes.empty()) << QuotedLine(c.text);
    EXPECT_EQ(report.readOtherwise, static_cast<int>(lines.size()));
    // rfind with position 0 can match only at the start, so this tests that the note begins with
    // the file, the line and the fixed wording.
    EXPECT_EQ(notes[0].rfind("mod.ini line " + std::to_string(c.line) + ": the game may read this differently: '", 0),
              0u)
        << notes[0];
    EXPECT_NE(notes[0].find(c.says), std::string::npos) << notes[0];
  }
}

// The importer's own notes show a control character instead of hiding it.
TEST(GameReading, IgnoredKeysShowTheirControlCharacters) {
  TablesImage tables = DefaultTables();
  const ImportReport report = ReadRulesIni("[E1]\r\n\vCost=150\r\nCo\fst\r\n", "mod.ini", tables);
  ASSERT_TRUE(report.Accepted());
  const std::string notes = Joined(report.notes);
  // The double backslash expects two visible characters, a backslash and a v, where the input held
  // the single control byte. The suggestion must still find Cost behind it.
  EXPECT_NE(notes.find("mod.ini line 2: [E1] \\vCost= is not an infantry key; did you mean Cost?"), std::string::npos)
      << notes;
  EXPECT_NE(notes.find("mod.ini line 3: [E1] Co\\fst: not a key=value line"), std::string::npos) << notes;
}

// A value of control characters, each written out in four, quotes no longer than a value
// of letters: a note stays a line a user can read.
TEST(GameReading, ALineOfControlCharactersIsQuotedCut) {
  // 102 control characters at four characters each would fill 408 when quoted, well over the limit
  // of 260 checked below. The comment at the end is there to make the two readings differ in the
  // case of letters too.
  const std::string value = "\x1A\x1A" + std::string(100, '\x1A') + " ; slow";
  for (const std::string& content : {"Speed=" + value, "Speed=" + std::string(100, 'x') + " ; slow"}) {
    // "Speed=" is six characters long, so position 6 is the first character of the value.
    SCOPED_TRACE(content.substr(6, 1) == "x" ? "letters" : "control characters");
    TablesImage tables = DefaultTables();
    const ImportReport report = ReadRulesIni("[E1]\r\n" + content + "\r\n", "mod.ini", tables);
    const std::vector<std::string> notes = OtherwiseNotes(report);
    ASSERT_EQ(notes.size(), 1u) << Joined(report.notes);
    EXPECT_LE(notes[0].size(), 260u) << notes[0];
    // The dots must stand right before the closing quote, which shows that the quoted line itself
    // was cut and not the sentence after it.
    EXPECT_NE(notes[0].find("...'"), std::string::npos) << "the line is not shown cut: " << notes[0];
  }
}

TEST(GameReading, WhatBothReadAlikeIsNotNoted) {
  // These differ in form but not in what is read: the program's own output, lower-case keys, a
  // byte order mark, bare CR line ends. A=1 twice is no difference because both lines hold the
  // same value, and a comment after a header is harmless while it holds no ']'. The commented
  // number under [Colt45] gives no note, though one under [E1] does.
  const std::string texts[] = {
      RulesText(DefaultTables()),
      "[E1]\r\n  cost =  150\t\r\n; Cost=175\r\n\r\n[General]\r\nA=1\r\nA=1\r\n",
      "\xEF\xBB\xBF[E1]\nCost=150\nSpeed=4",
      "[E1]\rCost=150\r[E2]\rCost=7\r",
      "[E1] ; the rifleman\r\nCost=150\r\n",
      "[Colt45]\r\nDamage=65 ; was 50\r\n[E1]\r\nCost=1\r\n",
  };
  for (const std::string& text : texts) {
    TablesImage tables = DefaultTables();
    const ImportReport report = ReadRulesIni(text, "mod.ini", tables);
    ASSERT_TRUE(report.Accepted()) << QuotedLine(text);
    EXPECT_EQ(report.readOtherwise, 0) << QuotedLine(text) << "\n" << Joined(OtherwiseNotes(report));
  }
}

TEST(GameReading, ACommentAfterANumberIsNotedOncePerFile) {
  // Three commented numbers over two sections. The note quotes the first and counts the other two,
  // so the grouping runs across the file and not per section.
  std::string text = "[E1]\r\nCost=150 ; cheaper\r\nSpeed=5 ; slow\r\n[E2]\r\nCost=9 ;x\r\n";
  TablesImage tables = DefaultTables();
  const ImportReport report = ReadRulesIni(text, "mod.ini", tables);
  ASSERT_TRUE(report.Accepted());
  const std::vector<std::string> notes = OtherwiseNotes(report);
  ASSERT_EQ(notes.size(), 1u) << Joined(notes);
  EXPECT_EQ(notes[0], "mod.ini line 2: the game may read this differently: 'Cost=150 ; cheaper' has a comment after a "
                      "number, which the game reads as part of the value (so do 2 more lines)");
  // The note changes nothing in the import: the importer drops the comment and stores 150.
  EXPECT_EQ(Value(tables, "E1", "Cost"), 150);
}

TEST(GameReading, AFileFullOfThemNamesTheFirstAndCountsAll) {
  std::string text = "[E1]\r\nCost=1\r\n[General]\r\n";
  // Thirty different values for one key. The first is no repeat, so 29 lines differ; with 19 of
  // them left to the closing count, ten are listed one by one.
  for (int n = 0; n < 30; ++n) text += "A=" + std::to_string(n) + "\r\n";
  TablesImage tables = DefaultTables();
  const ImportReport report = ReadRulesIni(text, "mod.ini", tables);
  EXPECT_EQ(report.readOtherwise, 29);
  EXPECT_EQ(OtherwiseNotes(report).size(), ListedProblems + 1);  // and the count
  EXPECT_NE(Joined(report.notes).find("mod.ini: 19 more lines the game may read differently"), std::string::npos);
}

// --write-into edits the line both read, or refuses and writes nothing.
TEST(GameReading, WriteIntoNeverLeavesAKeyItWroteReadOtherwise) {
  TablesImage tables = DefaultTables();
  // A cost that none of the bases holds, so a 444 in the merged text can only have come from these
  // tables.
  SetValue(tables, "E1", "Cost", 444);
  struct Case {
    std::string base;
    bool accepted;
    const char* says;  // refused: part of a problem; accepted: the rewritten line
  };
  const Case cases[] = {
      {"[E1]\r\nCost=150 ; cheaper\r\n", true, "Cost=444 ; cheaper\r\n"},
      {"[E1] ; note\r\nSpeed=4\r\nCost=150\r\n", true, "Cost=444\r\n"},
      {"[E1]\r\n\vCost=150\r\nCost=175\r\n", false, "control character"},
      {"[E1]\r\nCost\r\nCost=175\r\n", false, "has no '='"},
      {"[E1] ; rifle [infantry]\r\nCost=150\r\n", false, "holds a ']' after the name"},
      {"[E1]\r\nSpeed=4\r\n\v[E2]\r\nArmor=none\r\n", false, "is no [E1] Cost for the game"},
      {"\v[E1]\r\nSpeed=4\r\n[E2]\r\nCost=1\r\n", false, "starts [E1] here"},
  };
  for (const Case& c : cases) {
    const MergedRules merged = WriteTablesInto(c.base, "mod.ini", tables);
    EXPECT_EQ(merged.Accepted(), c.accepted) << QuotedLine(c.base) << "\n" << Joined(merged.problems);
    if (c.accepted) {
      EXPECT_NE(merged.text.find(c.says), std::string::npos) << merged.text;
    } else {
      EXPECT_NE(Joined(merged.problems).find(c.says), std::string::npos) << Joined(merged.problems);
      // A refusal must give the consequence as well as the cause looked for above.
      EXPECT_NE(Joined(merged.problems).find("the game would read a key written into it otherwise"),
                std::string::npos);
    }
  }
  // A disagreement about a key it does not write is left as the modder wrote it.
  const std::string base = "[E1]\r\nCost=150\r\n[E2]\r\n\vCost=1\r\n";
  // Only the cost of E1 differs from what the importer reads in this base. The cost of E2 is still
  // the default, as the importer skips "\vCost", so nothing is written there and its odd line is
  // no ground for refusal.
  const MergedRules merged = WriteTablesInto(base, "mod.ini", tables);
  ASSERT_TRUE(merged.Accepted()) << Joined(merged.problems);
  // Compared whole, so any change besides the one number fails, the control character included.
  EXPECT_EQ(merged.text, "[E1]\r\nCost=444\r\n[E2]\r\n\vCost=1\r\n");
}

// The modder's file of the other tests: its commented number is the one note.
TEST(GameReading, TheModdersFileHasOneCommentedNumber) {
  TablesImage tables = DefaultTables();
  const ImportReport report = ReadRulesIni(ModderRulesIni(), "mod.ini", tables);
  ASSERT_TRUE(report.Accepted());
  const std::vector<std::string> notes = OtherwiseNotes(report);
  // Another line in the shared file that the two readers take differently would fail here, which
  // keeps that file's other uses free of unexpected notes.
  ASSERT_EQ(notes.size(), 1u) << Joined(notes);
  EXPECT_NE(notes[0].find("Cost  =   120   ; rifleman"), std::string::npos) << notes[0];
}

}  // namespace
