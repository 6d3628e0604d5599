// The assembled program from the command line, without a display: --export a fresh
// program's tables, edit the file with a text tool, bring it back with --import --save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "rule_files/rules_import.h"
#include "rule_files/rules_writer.h"
#include "rules/fields.h"
#include "support/files.h"
#include "support/modder_rules.h"

namespace {

// What a finished run leaves behind for a test to check: how it ended, and everything it wrote to
// standard output and standard error as two separate texts.
struct Outcome {
  // The exit code when the process ended by itself, otherwise the negated signal number: a run
  // killed by signal 11 gives -11, which no expected exit code can equal.
  int status;
  std::string out, err;
};

// Runs argv in dir with no display at all (DISPLAY points at no server, WAYLAND_DISPLAY is
// unset): a window would fail to open.
Outcome RunIn(const std::string& dir, const std::vector<std::string>& argv, bool noDialog = false) {
  // Both streams go to files instead of pipes, so a child that prints a lot cannot block on a full
  // pipe while the parent sits in waitpid.
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    // The change of directory happens in the child only; relative names in argv then resolve in
    // dir while the test process stays where it was. _exit, not exit, keeps the forked copy from
    // running the test program's exit handlers or flushing its buffered output a second time.
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    setenv("DISPLAY", ":4711", 1);
    unsetenv("WAYLAND_DISPLAY");
    // The variable is set or removed explicitly, so a value in the environment of whoever starts
    // the tests cannot decide the outcome.
    if (noDialog)
      setenv("VARNOK_NO_DIALOG", "1", 1);
    else
      unsetenv("VARNOK_NO_DIALOG");  // no box may be shown, even when allowed
    // A leak report at exit would add lines to stderr and replace the exit code, and the tests
    // compare both exactly. This overwrites inherited sanitizer options as well.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char*> args;
    // execv takes non-const pointers but does not change the strings. They point into argv, which
    // lives until the new program replaces this process, and the list has to end with a null
    // pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] has to be a path, which is why callers write
    // /usr/bin/timeout in full. It returns only on failure, and then 127 tells the test that the
    // program never started.
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Read only after waitpid, when the child has finished writing.
  Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), ReadFileText(out), ReadFileText(err)};
  // The capture files lie in the same directory the tests look through, so they are removed before
  // the caller gets to see it.
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

// A text tool's edit: sh -c "sed ..." in dir.
void Sed(const std::string& dir, const std::string& script, const std::string& file) {
  // Directory, script and file name are each put in single quotes for the shell, so none of them
  // may contain a single quote. sed gets the backslashes of the script unchanged.
  const std::string command = "cd '" + dir + "' && sed -i '" + script + "' '" + file + "'";
  // A fatal assertion in a helper leaves only the helper: the test is marked failed but goes on
  // after the call. sed also exits with 0 when its pattern matched nothing, so callers have to
  // check that the edit took effect.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// GoogleTest builds a new fixture object for each test, so each one works on its own copy of the
// program in its own directory. That matters because a Save changes the program file itself: it
// puts the tables at its end.
class CommandLineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test has to check again that
    // the copy exists.
    if (!std::filesystem::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
    std::filesystem::copy_file(AssembledProgramPath(), program());
    // Taken before the first run, so that later comparisons can show whether a run touched the
    // program file.
    fresh_ = ReadFileBytes(program());
  }
  std::string program() const { return dir_.file("varnok"); }
  // Puts the full path of the copied program in front of args and runs it with the temporary
  // directory as current directory, so tests can name their files without a path.
  Outcome Varnok(const std::vector<std::string>& args, bool noDialog = false) {
    std::vector<std::string> argv{program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunIn(dir_.path(), argv, noDialog);
  }
  // Writes the characters as they are, without translating line ends; several tests depend on LF
  // and CRLF reaching the file exactly as given.
  void Write(const std::string& name, const std::string& text) {
    WriteFileBytes(dir_.file(name), std::vector<uint8_t>(text.begin(), text.end()));
  }
  // The kept copies of name in the directory.
  std::vector<std::string> CopiesOf(const std::string& name) {
    // rfind with position 0 matches at the start of the name only, so it tests for a prefix. The
    // result holds full paths in no fixed order, so callers check the count before they use the
    // first entry.
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      if (entry.path().filename().string().rfind(name + ".bak-", 0) == 0) copies.push_back(entry.path().string());
    return copies;
  }
  // After a Save of tables: the fresh program file with the tables as its settings block,
  // and RULES.INI as the writer writes them.
  void ExpectSavedAs(const TablesImage& tables) {
    // A Save leaves the original program bytes in front and adds the raw table image behind them.
    // Comparing the whole file also catches a changed byte in the program part or anything extra
    // at the end.
    std::vector<uint8_t> expected = fresh_;
    expected.insert(expected.end(), tables.begin(), tables.end());
    EXPECT_EQ(ReadFileBytes(program()), expected) << "program file";
    EXPECT_EQ(ReadFileText(dir_.file("RULES.INI")), RulesText(tables)) << "RULES.INI";
  }
  TempDir dir_;
  // The bytes of the program copy before any run, which hold no stored tables.
  std::vector<uint8_t> fresh_;
};

// Answers that were asked for go to stdout with status 0. Command line errors leave stdout empty,
// end with ExitUsage and print the reason followed by the usage text on stderr.
TEST_F(CommandLineRun, HelpVersionAndOptionsNotUnderstood) {
  Outcome help = Varnok({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, UsageText);
  Outcome version = Varnok({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("Varnok editor ") + VARNOK_VERSION + "\n");
  // The literal is checked besides the build constant, so a change of VARNOK_VERSION has to be
  // repeated here.
  EXPECT_EQ(version.out, "Varnok editor 1.0.0\n");

  const std::string stray = ": it belongs to no option (a file to read is given as --import FILE)";
  // Each entry pairs the arguments with the exact reason expected. An option in the place of a
  // file name is not taken as the name, so --import --save complains instead of looking for a file
  // called --save; an empty name after = counts as no name.
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"--import"}, "--import needs a file name"},
      {{"--import", "--save"}, "--import needs a file name (--save is an option)"},
      {{"--import", "--export", "out.ini"}, "--import needs a file name (--export is an option)"},
      {{"--export"}, "--export needs a file name"},
      {{"--export="}, "--export needs a file name"},
      {{"--write-into", "--save"}, "--write-into needs a file name (--save is an option)"},
      {{"--save", "extra"}, "stray argument extra" + stray},
      {{"mine.ini"}, "stray argument mine.ini" + stray},
  };
  for (const auto& [args, error] : wrong) {
    Outcome run = Varnok(args);
    EXPECT_EQ(run.status, ExitUsage) << error;
    EXPECT_EQ(run.out, "") << error;
    EXPECT_EQ(run.err, "varnok: " + error + "\n\n" + UsageText);
  }
  // A file whose name starts with "--" is still named with "=".
  Write("--odd.ini", "[E1]\nCost=1\n");
  Outcome odd = Varnok({"--import=--odd.ini", "--export", "out.ini"});
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("RULES.INI")));
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("RULES.INI")));
}

// The round trip through CSV: export, change one cell with sed, import and save. The result is
// compared with tables built in the test, where the same single field was set by hand.
TEST_F(CommandLineRun, ExportedSpreadsheetEditedAndImportedChangesExactlyThatValue) {
  Outcome exported = Varnok({"--export", "tables.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The text is produced a second time in the test process from the built-in tables, so no stored
  // sample file has to be kept in step with the defaults.
  EXPECT_EQ(ReadFileText(dir_.file("tables.csv")), CsvText(DefaultTables()));
  EXPECT_EQ(ReadFileBytes(program()), fresh_);  // --export saves nothing
  EXPECT_FALSE(std::filesystem::exists(dir_.file("RULES.INI")));

  // The pattern is anchored at the line start and spells out every cell up to the cost, so it can
  // hit the 1TNK row only. If one of those defaults changes, nothing is replaced and the check for
  // "1 value changed" below fails.
  Sed(dir_.path(), "s/^vehicle,1TNK,Light tank,-1,heavy,no,700,/vehicle,1TNK,Light tank,-1,heavy,no,900,/",
      "tables.csv");
  Outcome saved = Varnok({"--import", "tables.csv", "--save"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.err.find("Imported tables.csv: 1 value changed, 0 notes"), std::string::npos) << saved.err;
  EXPECT_EQ(saved.err.find("No window system"), std::string::npos) << saved.err;
  TablesImage expected = DefaultTables();
  // Index 2 among the vehicles has to be 1TNK, the row edited above. The cast is valid only while
  // the record type matches the category passed to RecordIn.
  reinterpret_cast<VehicleRecord*>(RecordIn(expected, Category::Vehicle, 2))->Cost = 900;
  ExpectSavedAs(expected);

  // RULES.INI differs from a defaults Save in that one line only.
  const std::string defaults = RulesText(DefaultTables());
  const std::string now = ReadFileText(dir_.file("RULES.INI"));
  // 700 and 900 have the same number of digits, so both texts are equally long and the same
  // offsets can be used in both. An edit to a value of another length would break the comparisons
  // below.
  ASSERT_EQ(now.size(), defaults.size());
  const size_t at = defaults.find("[1TNK]\r\n");
  // The search starts at the section header because other objects may cost 700 too. "Cost=700\r\n"
  // is 10 characters long, which is the 10 used in the cuts below.
  const size_t cost = defaults.find("Cost=700\r\n", at);
  EXPECT_EQ(now.substr(0, cost), defaults.substr(0, cost));
  EXPECT_EQ(now.substr(cost, 10), "Cost=900\r\n");
  EXPECT_EQ(now.substr(cost + 10), defaults.substr(cost + 10));
}

TEST_F(CommandLineRun, ExportedRulesTextEditedAndImportedChangesExactlyThatValue) {
  Outcome exported = Varnok({"--export=rules.txt"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string text = ReadFileText(dir_.file("rules.txt"));
  EXPECT_EQ(text, RulesText(DefaultTables()));
  EXPECT_EQ(std::filesystem::status(dir_.file("rules.txt")).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::owner_write);  // no read-only mark

  // The address range runs from the [1TNK] header to the next line holding only a carriage return,
  // the blank line that ends the section in a CRLF file. A Speed=9 in another section is therefore
  // left alone.
  Sed(dir_.path(), "/^\\[1TNK\\]/,/^\\r$/ s/^Speed=9/Speed=11/", "rules.txt");
  Outcome saved = Varnok({"--import", "rules.txt", "--save"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  TablesImage expected = DefaultTables();
  reinterpret_cast<VehicleRecord*>(RecordIn(expected, Category::Vehicle, 2))->Speed = 11;
  ExpectSavedAs(expected);

  // Imports are applied in order, after the stored tables: the new start has 11.
  Outcome again = Varnok({"--import", "rules.txt", "--export", "again.csv"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("Imported rules.txt: 0 values changed"), std::string::npos) << again.err;
}

// An import is all or nothing over the whole command line: a refused file also discards the files
// accepted before it. A file that cannot be opened ends in another way, with status 2 and a
// runtime error on stdout.
TEST_F(CommandLineRun, ARefusedImportEndsWith65AndAnUnreadableFileWithItsReport) {
  WriteFileBytes(dir_.file("good.ini"), {'[', 'E', '1', ']', '\n', 'C', 'o', 's', 't', '=', '5', '\n'});
  const std::string bad = "[1TNK]\r\nCost=40000\r\n[E1]\r\nArmor=paper\r\n";
  WriteFileBytes(dir_.file("bad.ini"), std::vector<uint8_t>(bad.begin(), bad.end()));
  // good.ini is valid and comes first, yet its Cost=5 must not be saved either, as the unchanged
  // program file and the absent RULES.INI show.
  Outcome refused = Varnok({"--import", "good.ini", "--import", "bad.ini", "--save"});
  EXPECT_EQ(refused.status, ExitRefused);
  EXPECT_NE(refused.err.find("bad.ini line 2: [1TNK] Cost=40000: out of range -32768..32767\n"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("bad.ini line 4: [E1] Armor=paper: not an armour"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("RULES.INI")));

  Outcome missing = Varnok({"--import", "nothing.ini", "--export", "x.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "Runtime error 002 at ImportRules.\r\n");
  EXPECT_NE(missing.err.find("nothing.ini"), std::string::npos);
  // The failed import ends the run before the export that follows it on the command line.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("x.csv")));
}

TEST_F(CommandLineRun, AFileThatIsNoRulesFileOrNoFileAtAllIsRefusedWith65) {
  std::filesystem::create_directory(dir_.file("folder.ini"));
  // Opening a FIFO for reading normally waits until somebody opens it for writing, and nobody does
  // here. The import therefore has to notice what kind of file it is before such an open.
  ASSERT_EQ(mkfifo(dir_.file("pipe.ini").c_str(), 0600), 0);
  WriteFileBytes(dir_.file("empty.ini"), {});
  WriteFileBytes(dir_.file("bom.ini"), {0xEF, 0xBB, 0xBF});
  WriteFileBytes(dir_.file("header.csv"), {'S', 'e', 'c', 't', 'i', 'o', 'n', '\r', '\n'});
  // The name ends in .csv just like header.csv, but the message expected for it differs: the
  // content decides, not the extension.
  WriteFileBytes(dir_.file("book.csv"), {'P', 'K', 3, 4, 20, 0});
  const std::pair<const char*, std::string> cases[] = {
      {"folder.ini", "cannot import folder.ini: a directory, not a file\n"},
      {"pipe.ini", "cannot import pipe.ini: a pipe (FIFO), not a file\n"},
      {"empty.ini", "empty.ini: no object sections: is this a RULES.INI?\n"},
      {"bom.ini", "bom.ini: no object sections: is this a RULES.INI?\n"},
      {"header.csv", "header.csv: no object rows: expected a header row and a row per object\n"},
      {"book.csv", "book.csv: a spreadsheet file: save it as CSV (comma or semicolon separated)\n"},
  };
  for (const auto& [file, message] : cases) {
    // A pipe with no writer must not hold the import: the watchdog would end it with 124.
    Outcome run = RunIn(dir_.path(), {"/usr/bin/timeout", "20", program(), "--import", file, "--save"});
    EXPECT_EQ(run.status, ExitRefused) << file << "\n" << run.err;
    // The whole of stderr is compared: one reason, one closing line and nothing else, such as the
    // usage text.
    EXPECT_EQ(run.err, message + std::string("Import of ") + file + " refused; nothing was changed.\n") << file;
  }
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("RULES.INI")));
}

// Oddities that do not stop an import are reported as notes and the file is still taken. The test
// fixes the full text and the order of that report.
TEST_F(CommandLineRun, AnImportNamesEachChangeAndValuesThePageCannotShow) {
  // Speed=30000 fits the stored number but not the range offered on the page, so it is taken with
  // a note. The misspelt Strenght is intended: it is ignored, and a similar key is suggested.
  const std::string text = "[DOG]\r\nCost=1234\r\n[E1]\r\nSpeed=30000\r\nStrenght=5\r\n";
  WriteFileBytes(dir_.file("mod.ini"), std::vector<uint8_t>(text.begin(), text.end()));
  Outcome run = Varnok({"--import", "mod.ini", "--export", "out.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The first five lines are the 5 notes of the summary and the next two are the 2 changed values.
  // The misspelt key counts as the 1 ignored key and not among the keys given, so [E1] gives 1 of
  // 25 although two lines stand under it.
  EXPECT_EQ(run.err,
            "mod.ini line 5: [E1] Strenght= is not an infantry key; did you mean Strength?\n"
            "mod.ini line 1: [DOG] gives 1 of its 25 keys; the other 24 kept their values\n"
            "mod.ini line 3: [E1] gives 1 of its 25 keys; the other 24 kept their values\n"
            "mod.ini: 70 objects not in the file kept their values\n"
            "mod.ini line 4: [E1] Speed=30000 is outside what the page offers (0..99)\n"
            "[DOG] Cost: 200 -> 1234\n"
            "[E1] Speed: 4 -> 30000\n"
            "Imported mod.ini: 2 values changed, 5 notes; 0 sections and 1 key ignored.\n"
            "Exported the tables to out.csv\n");
}

// A Save of an import with sections besides the objects' says they are not written and how
// to keep them; an import of objects only, or one given to --write-into, says nothing of it.
TEST_F(CommandLineRun, ASaveOfAnImportWithOtherSectionsSaysTheyAreNotWritten) {
  Write("mine.ini", ModderRulesIni());
  Write("units.ini", "[1TNK]\r\nCost=900\r\n");
  TablesImage tables = DefaultTables();
  // The same text is read in the test process to get the report from which the expected note is
  // built, so the wording is not repeated here.
  const ImportReport mine = ReadRulesFileText(ModderRulesIni(), "mine.ini", tables);
  const std::string note = UnwrittenSectionsNote(mine, "mine.ini") + "\n";
  // Without other sections the note would shrink to a bare line end, which find would meet in
  // almost any output, and the search below would prove nothing.
  ASSERT_NE(note, "\n");
  struct Case {
    std::vector<std::string> args;
    bool noted;
  };
  // The third case imports the same file with the extra sections but exports instead of saving,
  // which shows that the note belongs to the Save and not to the import.
  for (const Case& c : {Case{{"--import", "mine.ini", "--save"}, true}, Case{{"--import", "units.ini", "--save"}, false},
                        Case{{"--import", "mine.ini", "--export", "out.ini"}, false}}) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const Outcome run = Varnok(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t at = run.err.find(note);
    EXPECT_EQ(at != std::string::npos, c.noted) << run.err;
    if (c.noted) {
      // The second search starts one character after the first hit, so it finds only a repetition.
      // The check after it wants nothing behind the note.
      EXPECT_EQ(run.err.find(note, at + 1), std::string::npos) << "said twice";
      EXPECT_EQ(run.err.substr(at + note.size()), "") << "the last line";
      EXPECT_NE(run.err.find("Saved RULES.INI and the tables in "), std::string::npos);
    }
  }
}

// Reads text onto the built-in tables within the test process. A refused text is a non-fatal
// failure, so the tables are returned in any case; the first problem is quoted only if there is
// one.
TablesImage ReadOntoDefaults(const std::string& text, const std::string& name) {
  TablesImage tables = DefaultTables();
  const ImportReport report = ReadRulesFileText(text, name, tables);
  EXPECT_TRUE(report.Accepted()) << (report.problems.empty() ? "" : report.problems[0]);
  return tables;
}

// These two values have to agree with the fields set in ModderTablesWithTwoEdits below; a change
// to one needs the same change to the other.
constexpr const char* TwoUnits = "[E1]\nCost=150\n[1TNK]\nSpeed=12\n";

// The tables after importing the modder's file and the two unit edits.
TablesImage ModderTablesWithTwoEdits() {
  TablesImage tables = ReadOntoDefaults(ModderRulesIni(), "mine.ini");
  reinterpret_cast<InfantryRecord*>(RecordIn(tables, Category::Infantry, 2))->Cost = 150;
  reinterpret_cast<VehicleRecord*>(RecordIn(tables, Category::Vehicle, 2))->Speed = 12;
  return tables;
}

// mine.ini is both the first import and the target. units.ini is imported after it, so its two
// values win over the ones in mine.ini and are the only ones to be rewritten there.
TEST_F(CommandLineRun, WriteIntoChangesTheLinesOfTheTwoEditedValuesOnlyAndKeepsTheOldFile) {
  const std::string mine = ModderRulesIni();
  Write("mine.ini", mine);
  Write("units.ini", TwoUnits);
  Outcome run = Varnok({"--import", "mine.ini", "--import", "units.ini", "--write-into", "mine.ini"}, true);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Wrote the tables into mine.ini: 2 values rewritten, 0 keys added, 0 sections added\n"),
            std::string::npos)
      << run.err;

  const std::string now = ReadFileText(dir_.file("mine.ini"));
  const std::vector<size_t> differ = DifferentLines(mine, now);
  ASSERT_EQ(differ.size(), 2u);
  // Only the digits may change. Indentation, the spaces around the equals sign, the comment, the
  // lower-case key, the trailing tab and each line's own ending, LF in one and CRLF in the other,
  // have to survive.
  EXPECT_EQ(LinesWithEnds(now)[differ[0]], "  Cost  =   150   ; rifleman\n");
  EXPECT_EQ(LinesWithEnds(now)[differ[1]], "speed= 12\t\r\n");
  EXPECT_EQ(ReadOntoDefaults(now, "mine.ini"), ModderTablesWithTwoEdits());

  const std::vector<std::string> copies = CopiesOf("mine.ini");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadFileText(copies[0]), mine);
  // The message gives the bare file name while CopiesOf returns full paths, so the directory and
  // the slash after it are cut off.
  EXPECT_NE(run.err.find("kept as " + copies[0].substr(dir_.path().size() + 1)), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(program()), fresh_);  // nothing saved
  EXPECT_FALSE(std::filesystem::exists(dir_.file("RULES.INI")));
}

TEST_F(CommandLineRun, WriteIntoWithNothingChangedLeavesTheFileAndKeepsNoCopy) {
  const std::string mine = ModderRulesIni();
  Write("mine.ini", mine);
  // Equal bytes alone would not tell a file left alone from one rewritten with the same content;
  // the unchanged modification time does.
  const auto before = std::filesystem::last_write_time(dir_.file("mine.ini"));
  Outcome run = Varnok({"--import", "mine.ini", "--write-into", "mine.ini"}, true);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("mine.ini already reads back as the tables: left as it was"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileText(dir_.file("mine.ini")), mine);
  EXPECT_EQ(std::filesystem::last_write_time(dir_.file("mine.ini")), before);
  EXPECT_TRUE(CopiesOf("mine.ini").empty());
}

// --export-changes writes only the values that differ from the built-in tables. Reading such a
// file onto those tables therefore has to give the complete edited tables again, for the ini and
// the csv name alike.
TEST_F(CommandLineRun, ExportChangesWritesTheTwoEditsAndReadsBackAsTheTables) {
  Write("mine.ini", ModderRulesIni());
  Write("units.ini", TwoUnits);
  const TablesImage tables = ModderTablesWithTwoEdits();
  for (const std::string name : {"changes.ini", "changes.csv"}) {
    Outcome run = Varnok({"--import", "mine.ini", "--import", "units.ini", "--export-changes", name}, true);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadFileText(dir_.file(name));
    EXPECT_EQ(ReadOntoDefaults(text, name), tables) << name;
    // [E1] Cost and [1TNK] Speed are the modder's values and the edits: two objects.
    EXPECT_NE(run.err.find("Exported the changes to " + name + ": 2 objects, 2 values\n"), std::string::npos)
        << run.err;
    if (name == "changes.ini") {
      // The exact text shows how small the file is: one section for each changed object, only the
      // changed key in it, CRLF line ends and one blank line between sections.
      EXPECT_EQ(text, "[E1]\r\nCost=150\r\n\r\n[1TNK]\r\nSpeed=12\r\n");
    }
  }
  // The modder's own file without the edits: its [E1] Cost=120 and [1TNK] Speed=10.
  Outcome own = Varnok({"--import", "mine.ini", "--export-changes", "own.ini"}, true);
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(ReadFileText(dir_.file("own.ini")), "[E1]\r\nCost=120\r\n\r\n[1TNK]\r\nSpeed=10\r\n");

  // With no import on a fresh program nothing differs. That is a success and not an error: the run
  // ends with 0 and says that the file holds no object sections.
  Outcome none = Varnok({"--export-changes", "none.ini"}, true);
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.err.find("No value differs from the built-in values: none.ini holds no object sections"),
            std::string::npos)
      << none.err;
  EXPECT_EQ(ReadFileText(dir_.file("none.ini")), "");
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
}

// Unsuitable targets end with ExitUsage and leave everything as it was, while a target whose own
// content is refused ends with ExitRefused.
TEST_F(CommandLineRun, WriteIntoAndExportChangesRefuseWhatTheyMustNotWrite) {
  Write("mine.ini", ModderRulesIni());
  std::filesystem::create_directory(dir_.file("folder"));
  ASSERT_EQ(mkfifo(dir_.file("pipe").c_str(), 0600), 0);
  // A hard link is the same file under another name, so comparing paths cannot recognise the
  // program here; the refusal has to rest on the identity of the file.
  std::filesystem::create_hard_link(program(), dir_.file("other-name"));
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--write-into", "missing.ini"}, "cannot write into missing.ini: there is no such file (--export writes a new one)"},
      {{"--write-into", "folder"}, "cannot write folder: it is a directory"},
      {{"--write-into", "pipe"}, "cannot write pipe: it is not a regular file"},
      {{"--write-into", program()}, "it is the editor's own program file"},
      {{"--write-into", "other-name"}, "it is the editor's own program file"},
      {{"--export-changes", "folder"}, "cannot write folder: it is a directory"},
      {{"--export-changes", "pipe"}, "cannot write pipe: it is not a regular file"},
      {{"--export-changes", "other-name"}, "it is the editor's own program file"},
      {{"--write-into="}, "--write-into needs a file name"},
      {{"--export-changes"}, "--export-changes needs a file name"},
  };
  // Each case has a valid import in front of it, so the refusal can only come from the target
  // named after it.
  for (const Case& c : cases) {
    std::vector<std::string> args{"--import", "mine.ini"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome run = Varnok(args, true);
    EXPECT_EQ(run.status, ExitUsage) << c.args[0] << " " << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("missing.ini")));
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
  EXPECT_EQ(ReadFileText(dir_.file("mine.ini")), ModderRulesIni());
  EXPECT_TRUE(CopiesOf("mine.ini").empty());
  // The pipe must still be a pipe: a writer that replaces its target by renaming a new file over
  // it would have left a regular file here.
  EXPECT_TRUE(std::filesystem::is_fifo(dir_.file("pipe")));

  // A file the import refuses is not written into: exit 65, nothing changed.
  Write("bad.ini", "[E1]\nCost=abc\n");
  Outcome bad = Varnok({"--write-into", "bad.ini"}, true);
  EXPECT_EQ(bad.status, ExitRefused) << bad.err;
  EXPECT_NE(bad.err.find("bad.ini line 2: [E1] Cost=abc: not a whole number"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("Nothing was written to bad.ini."), std::string::npos) << bad.err;
  EXPECT_EQ(ReadFileText(dir_.file("bad.ini")), "[E1]\nCost=abc\n");
  EXPECT_TRUE(CopiesOf("bad.ini").empty());
}

// --export refuses, before anything is done, the program file under any name and anything
// in the target's place that is not a regular file; what was there stays as it was.
TEST_F(CommandLineRun, ExportRefusesTheProgramFileAndWhatIsNotARegularFile) {
  namespace fs = std::filesystem;
  fs::create_directory(dir_.file("folder"));
  fs::create_directory(dir_.file("folder.csv"));
  WriteFileBytes(dir_.file("mine.ini"), {'x', '=', '1', '\r', '\n'});
  // The link leads to an ordinary file that could be written, but the link itself is refused.
  // mine.ini is checked afterwards to show that nothing was written through it.
  fs::create_symlink("mine.ini", dir_.file("link.ini"));
  fs::create_hard_link(program(), dir_.file("second-name"));
  ASSERT_EQ(mkfifo(dir_.file("pipe.ini").c_str(), 0600), 0);
  struct Case {
    std::string target, why;
  };
  // The first four targets are the program file by bare name, full path, ./ and hard link, so each
  // spelling has to lead to the same refusal.
  const Case cases[] = {
      {"varnok", "it is the editor's own program file"},
      {program(), "it is the editor's own program file"},
      {"./varnok", "it is the editor's own program file"},
      {"second-name", "it is the editor's own program file"},
      {"folder", "it is a directory"},
      {"folder.csv", "it is a directory"},
      {"link.ini", "it is a symbolic link"},
      {"pipe.ini", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Outcome run = Varnok({"--export", c.target});
    EXPECT_EQ(run.status, ExitUsage);
    EXPECT_EQ(run.out, "");
    // rfind at position 0 returning 0 means that stderr begins with this text; more may follow on
    // the same line. The check after it allows a single line end, so the usage text is not printed
    // here, unlike for a misspelt option.
    EXPECT_EQ(run.err.rfind("varnok: cannot write " + c.target + ": " + c.why, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
  EXPECT_TRUE(fs::is_directory(dir_.file("folder")));
  EXPECT_TRUE(fs::is_symlink(dir_.file("link.ini")));
  EXPECT_EQ(ReadFileText(dir_.file("mine.ini")), "x=1\r\n");
  EXPECT_EQ(fs::status(dir_.file("pipe.ini")).type(), fs::file_type::fifo);
  EXPECT_FALSE(fs::exists(dir_.file("RULES.INI")));
}

// A RULES.INI that --export replaces follows the Save's rule: unless it is the text of the
// tables stored in the program file, it is kept as a copy first.
TEST_F(CommandLineRun, ExportOverAForeignRulesFileKeepsACopy) {
  namespace fs = std::filesystem;
  // Returns bare names, unlike CopiesOf, because the names are passed to dir_.file again below.
  auto copies = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("RULES.INI.bak-", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  };
  const std::string own = RulesText(DefaultTables());  // the fresh program stores no tables
  std::string handEdit = own;
  // The replaced text and the new one are both 10 characters long. One changed value in an
  // otherwise identical file is enough to make it foreign, so a copy has to be kept.
  handEdit.replace(handEdit.find("Cost=700\r\n"), 10, "Cost=750\r\n");
  for (const std::string& text : {std::string("[General]\r\nCrateMinimum=7\r\n"), handEdit}) {
    SCOPED_TRACE(text.substr(0, 20));
    // Copies of the previous round are removed first, so the single copy counted below belongs to
    // this text.
    for (const std::string& name : copies()) fs::remove(dir_.file(name));
    WriteFileBytes(dir_.file("RULES.INI"), std::vector<uint8_t>(text.begin(), text.end()));
    Outcome run = Varnok({"--export", "RULES.INI"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFileText(dir_.file(kept[0])), text);
    EXPECT_EQ(ReadFileText(dir_.file("RULES.INI")), own);
    EXPECT_NE(run.err.find("RULES.INI was not written by this editor: kept as RULES.INI.bak-"), std::string::npos)
        << run.err;
  }
  // The editor's own text is replaced without a copy.
  Outcome again = Varnok({"--export", "RULES.INI"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(copies().size(), 1u);
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
}

// A run that would write the bytes already there writes nothing, and a copy is kept only of
// bytes that no kept copy of the target holds yet: three identical runs over a foreign file
// keep one copy, and only the run that made it says so. A --write-into of a file it wrote
// itself keeps no new copy, even with other tables.
TEST_F(CommandLineRun, RepeatedRunsKeepOneCopyAndOnlyTheRunThatMadeItSaysSo) {
  namespace fs = std::filesystem;
  Write("units.ini", TwoUnits);
  Write("other.ini", "[E1]\nCost=160\n");
  struct Case {
    const char* target;
    std::vector<std::string> args;  // the same for all three runs
  };
  const Case cases[] = {
      {"CHANGES.INI", {"--import", "units.ini", "--export-changes", "CHANGES.INI"}},
      {"RULES.INI", {"--import", "units.ini", "--export", "RULES.INI"}},
  };
  const std::string foreign = "[General]\r\nCrateMinimum=7\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Write(c.target, foreign);
    for (int run = 1; run <= 3; ++run) {
      SCOPED_TRACE(run);
      // Read anew before each run: from the second run on, the time has to stay what it was just
      // before, which shows that the file was not written again.
      const auto before = fs::last_write_time(dir_.file(c.target));
      Outcome out = Varnok(c.args, true);
      ASSERT_EQ(out.status, 0) << out.err;
      const bool noted = out.err.find("was not written by this editor") != std::string::npos;
      // Only the first run meets the foreign bytes. After it the target holds what the program
      // wrote, so the second and third run have nothing to keep and nothing to say about it.
      EXPECT_EQ(noted, run == 1) << out.err;
      if (run > 1) {
        EXPECT_NE(out.err.find("holds these bytes already: left as it was"), std::string::npos) << out.err;
        EXPECT_EQ(fs::last_write_time(dir_.file(c.target)), before);
      }
      const std::vector<std::string> copies = CopiesOf(c.target);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(ReadFileText(copies[0]), foreign);
    }
  }

  const std::string mine = ModderRulesIni();
  Write("mine.ini", mine);
  // The cost of E1 goes 150, 160, 150, so each run has something new to write into mine.ini. Still
  // only the first run replaces the user's own text, and the one copy has to hold that text to the
  // end.
  const char* const units[] = {"units.ini", "other.ini", "units.ini"};
  for (size_t run = 0; run < std::size(units); ++run) {
    SCOPED_TRACE(units[run]);
    Outcome out = Varnok({"--import", units[run], "--write-into", "mine.ini"}, true);
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err.find("was not written by this editor") != std::string::npos, run == 0) << out.err;
    const std::vector<std::string> copies = CopiesOf("mine.ini");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileText(copies[0]), mine);
  }
}

// A job that writes nothing into the program's folder runs with that folder and the program
// file read-only; a Save there is refused at the start with the reason.
TEST_F(CommandLineRun, ReadOnlyJobsRunOnAReadOnlyProgramFileAndFolder) {
  namespace fs = std::filesystem;
  // Everything the jobs need is made before the folder loses its write permission. The out folder
  // keeps its own mode, so files can still be created inside it.
  fs::create_directory(dir_.file("out"));
  Write("units.ini", TwoUnits);
  fs::permissions(program(), fs::perms(0555));
  fs::permissions(dir_.path(), fs::perms(0555));
  struct Job {
    std::vector<std::string> args;
    const char* written;
  };
  const Job jobs[] = {
      {{"--export", "out/x.csv"}, "out/x.csv"},
      {{"--import", "units.ini", "--export", "out/rules.ini"}, "out/rules.ini"},
      {{"--import", "units.ini", "--export-changes", "out/changes.ini"}, "out/changes.ini"},
      {{"--check", "units.ini"}, nullptr},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.args.front());
    Outcome out = Varnok(job.args, true);
    EXPECT_EQ(out.status, 0) << out.out << out.err;
    // written is null for --check, which produces no file.
    if (job.written) {
      EXPECT_TRUE(fs::exists(dir_.file(job.written)));
    }
  }
  Outcome save = Varnok({"--import", "units.ini", "--save"}, true);
  EXPECT_EQ(save.status, 5) << save.out << save.err;
  EXPECT_EQ(save.out, "Runtime error 005 at LoadSettings.\r\n");
  // Removing files from a directory needs write permission on it, so the modes are restored before
  // the fixture goes. Only non-fatal checks stand between the two changes of mode; an ASSERT there
  // could leave the folder read-only.
  fs::permissions(dir_.path(), fs::perms(0755));
  fs::permissions(program(), fs::perms(0755));
  EXPECT_EQ(ReadFileBytes(program()), fresh_);
}

}  // namespace

namespace {

// The lines of an import's report: what --import prints before its summary, and after it
// a --check prints nothing of its own.
std::vector<std::string> ReportLines(const std::string& err) {
  // Splits at line ends and drops the lines starting with "Exported ", which only an exporting run
  // prints. "A\nExported x\n" gives just "A"; a last line without a line end is kept, and a final
  // line end adds no empty line.
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < err.size()) {
    const size_t end = err.find('\n', from);
    const std::string line = err.substr(from, end - from);
    if (line.rfind("Exported ", 0) != 0) lines.push_back(line);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

}  // namespace

// --check: the report --import gives, onto the stored tables, and an exit code that says
// whether the file is taken and whether the game may read some line otherwise.
TEST_F(CommandLineRun, CheckReportsAsAnImportAndAnswersWithItsExitCode) {
  // Stored tables that differ from the built-in ones: the report is made against them.
  Write("stored.ini", "[E1]\r\nCost=321\r\n");
  ASSERT_EQ(Varnok({"--import", "stored.ini", "--save"}, true).status, 0);
  // From here on this is the state to compare with, not fresh_, because the Save above has put
  // tables into the program file.
  const std::vector<uint8_t> stored = ReadFileBytes(program());
  const std::string rules = ReadFileText(dir_.file("RULES.INI"));
  // Cuts the commented cost out of the modder's file and puts a plain Cost=130 in its place, as a
  // comment after a number is what gives commented.ini its ExitReadOtherwise. "; rifleman" is 10
  // characters long, so the rest starts at that line's own line end and a blank line remains.
  Write("clean.ini", ModderRulesIni().substr(0, ModderRulesIni().find("Cost  =")) + "Cost=130\n" +
                         ModderRulesIni().substr(ModderRulesIni().find("; rifleman") + 10));
  Write("commented.ini", ModderRulesIni());
  Write("dog.ini", "[DOG] ; the dog [infantry]\r\nCost=150\r\n");
  Write("bad.ini", "[E1]\nCost=abc\n");
  struct Case {
    std::vector<std::string> files;
    int status;
    const char* says;
  };
  // With several files the graver result decides the exit code: a clean file next to a doubtful
  // one gives ExitReadOtherwise, and a refused one gives ExitRefused even when a clean file
  // follows it.
  const std::vector<Case> cases = {
      {{"clean.ini"}, 0, "[E1] Cost: 321 -> 130"},
      {{"commented.ini"}, ExitReadOtherwise, "has a comment after a number"},
      {{"dog.ini"}, ExitReadOtherwise, "dog.ini line 1: the game may read this differently: "
                                       "'[DOG] ; the dog [infantry]' holds a ']' after the name"},
      {{"bad.ini"}, ExitRefused, "bad.ini line 2: [E1] Cost=abc: not a whole number"},
      {{"clean.ini", "dog.ini"}, ExitReadOtherwise, "Imported dog.ini"},
      {{"dog.ini", "bad.ini", "clean.ini"}, ExitRefused, "Import of bad.ini refused"},
      {{"missing.ini"}, 2, "cannot open missing.ini"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--check"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const Outcome run = Varnok(args, true);
    EXPECT_EQ(run.status, c.status) << c.files[0] << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(program()), stored);
    EXPECT_EQ(ReadFileText(dir_.file("RULES.INI")), rules);
  }
  // Each file is read onto the stored tables, not onto the one before it; the lines are
  // those --import prints.
  for (const char* file : {"clean.ini", "commented.ini", "dog.ini", "bad.ini"}) {
    const Outcome check = Varnok({"--check", file}, true);
    const Outcome import = Varnok({"--import", file, "--export", "out.csv"}, true);
    EXPECT_EQ(ReportLines(check.err), ReportLines(import.err)) << file;
  }
  const Outcome both = Varnok({"--check", "dog.ini", "clean.ini"}, true);
  EXPECT_NE(both.err.find("[E1] Cost: 321 -> 130"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("[DOG] Cost: 200 -> 150"), std::string::npos) << both.err;

  // No a.ini or b.ini exists here, so ExitUsage instead of the 2 of a missing file shows that the
  // combination of options is judged before a file is opened.
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--check"}, {"--check="}, {"--check", "a.ini", "--save"}, {"--import", "a.ini", "--check", "b.ini"}}) {
    const Outcome run = Varnok(wrong, true);
    EXPECT_EQ(run.status, ExitUsage) << wrong.back();
    EXPECT_NE(run.err.find(UsageText), std::string::npos);
  }
  std::filesystem::remove(dir_.file("out.csv"));
}

// --check opens nothing for writing: under strace no open with a write flag, and nothing
// renamed, removed or made.
TEST_F(CommandLineRun, CheckOpensNothingForWriting) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Write("mine.ini", ModderRulesIni());
  namespace fs = std::filesystem;
  fs::permissions(program(), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string trace = dir_.file(".trace");
  // strace follows child processes, writes its log to a file so that stderr stays the program's
  // own, and ends with the status of the program it ran. The two classes cover calls that take a
  // file name and calls that take a descriptor.
  const Outcome run =
      RunIn(dir_.path(), {"/usr/bin/strace", "-f", "-q", "-o", trace, "-e", "trace=%file,%desc", program(), "--check",
                          "mine.ini"},
            true);
  fs::permissions(program(), fs::perms::owner_all);
  EXPECT_EQ(run.status, ExitReadOtherwise) << run.err;
  EXPECT_NE(run.err.find("Imported mine.ini"), std::string::npos) << run.err;
  const std::string calls = ReadFileText(trace);
  fs::remove(trace);
  // An empty or useless log would pass all the checks below, so the file that was read has to
  // appear in it.
  EXPECT_NE(calls.find("mine.ini"), std::string::npos) << "no trace";
  size_t from = 0;
  int opens = 0;
  std::vector<std::string> pipeEnds;
  while (from < calls.size()) {
    const size_t end = calls.find('\n', from);
    const std::string call = calls.substr(from, end - from);
    from = end == std::string::npos ? calls.size() : end + 1;
    if (call.find("open") != std::string::npos && call.find("O_") != std::string::npos) {
      ++opens;
      for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"})
        EXPECT_EQ(call.find(flag), std::string::npos) << call;
    }
    // "1234  renameat(...": the call's name after the process number.
    const size_t name = call.find_first_not_of("0123456789 ");
    // In "1234  renameat(..." the first character that is neither digit nor space is at 6, and the
    // text up to the bracket is "renameat". Without a bracket the rest of the line is taken, which
    // equals none of the names below.
    const std::string called = name == std::string::npos ? "" : call.substr(name, call.find('(', name) - name);
    // The sanitizer's memory probe writes into a pipe it has just made: no file.
    if (called == "pipe2") {
      const size_t comma = call.find(", ", name);
      // For "pipe2([3, 4], ..." the text between the comma and the bracket is 4, the writing end,
      // and "write(4," is remembered. The comma at the end keeps it from matching a write to
      // descriptor 42.
      if (comma != std::string::npos) pipeEnds.push_back("write(" + call.substr(comma + 2, call.find(']', comma) - comma - 2) + ",");
      continue;
    }
    if (called == "write" &&
        std::any_of(pipeEnds.begin(), pipeEnds.end(), [&](const std::string& w) { return call.find(w, name) == name; }))
      continue;
    // A closed descriptor number can be handed out again for a real file, so it is forgotten here;
    // a later write to that number is reported again. The 6 skips "close(".
    if (called == "close") {
      const std::string fd = call.substr(name + 6, call.find(')', name) - name - 6);
      std::erase(pipeEnds, "write(" + fd + ",");
    }
    // Names are compared whole, so "link" does not match "unlink". The only write let through here
    // goes to descriptor 2, where the report is printed; one to stdout would count as a failure.
    for (const char* changing : {"rename", "renameat", "renameat2", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir",
                                 "link", "linkat", "symlink", "symlinkat", "chmod", "fchmodat", "fchmod", "truncate",
                                 "ftruncate", "creat", "write", "pwrite64", "fsync", "fdatasync"})
      if (called == changing && !(called == "write" && (call.find("write(2,") == 0 || call.find(" write(2,") !=
                                                                                      std::string::npos)))
        ADD_FAILURE() << call;
  }
  // Guards against a log in which no open was recognised, where the search for write flags would
  // have had nothing to look at.
  EXPECT_GT(opens, 2);
}
