// The lines of a RULES.INI that Windows' profile reader, the game's, reads otherwise than
// the importer: a section it does not find, a key it takes from another line or not at
// all, a value it reads with more in it, a repeated key in one of the game's sections.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rule_files/ini_lines.h"
#include "rules/fields.h"

// Where one reader found an object's section and keys; line 0: not found.
struct KeyAt {
  int line = 0;
  std::string_view value;    // as that reader reads it
  std::string_view content;  // the whole line
  bool equals = true;        // Windows' reader: false for a bare key
};
struct SectionRead {
  int line = 0;
  std::array<KeyAt, MaxRecordFields> keys{};
};

struct OtherwiseLine {
  int line;
  std::string note;  // "'[DOG] ; the dog [infantry]' holds a ']' after the name"
  int object = -1;   // the object (ObjectNumber) whose key the game reads otherwise; -1: none
  int field = -1;    // its field (FieldIndex); -1: the whole section
};

// The game's reading, fed line by line beside the importer's.
struct GameView {
  std::vector<SectionRead> objects;     // by ObjectNumber: the first section of each name
  std::vector<OtherwiseLine> lines;   // found line by line
  int current = -1;                   // the object the game reads keys into; -1: none
  bool inSection = false;             // in a section that is no object's
  struct NameSeen {
    std::string_view name;
    int line = 0;
    std::string_view value;
  };
  // A set of names in any case: slots of (hash << 32 | entry + 1), 0 free; the entries.
  struct NameSet {
    std::vector<uint64_t> slots;
    std::vector<NameSeen> entries;
    std::vector<uint32_t> used;  // the slots taken, to empty them again
  };
  NameSet sectionNames, keyNames;
  int numberComments = 0;             // values of numbers with a comment the game keeps
  int firstNumberComment = 0;
  std::string_view numberCommentLine;
  GameView();
};

void TakeGameLine(GameView& game, const IniLine& line);
// The lines where the game reads an object's key otherwise than the importer did, in line
// order, one note each; importer: the sections and keys it read, by ObjectNumber.
std::vector<OtherwiseLine> GameDifferences(GameView& game, const std::vector<SectionRead>& importer);

// A line as a note quotes it: control characters written out, a long one cut.
std::string QuotedLine(std::string_view content);
// Text with its control characters but the tab written out (\v, \f, \x1A).
std::string Visible(std::string_view text);
