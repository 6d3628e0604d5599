/*
 * Follows a rules file line by line as the game reads it and finds where that reading parts from
 * the importer's. TakeGameLine needs the lines in file order, since GameView carries state from
 * one to the next: the open section, the names seen and the line each object's key was first found
 * at. Some notes arise on the way; GameDifferences then compares the two readings, adds the rest
 * and returns them in line order. It moves the notes out of the GameView, so it runs once, after
 * the last line. The views kept must point into text that lives until then.
 */
#include "rule_files/game_reading.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "rule_files/object_lookup.h"
#include "rules/words.h"

namespace {

// A power of two, because probing masks the hash with size - 1; doubling keeps it one. With 32
// names stored the next lookup doubles the table, since 2 * 33 exceeds 64.
constexpr size_t FirstSlots = 64;

// FNV-1a with A to Z folded to lower case, so names that SameWord takes as equal get the same hash
// and start at the same slot.
uint32_t HashName(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c | 0x20 : c)) * 16777619u;
  return h;
}

// Open addressing, any case; an entry's line is 0 when the slot is free. Returns the line
// the name was first seen at, or 0 after recording it at line.
using NameSeen = GameView::NameSeen;
using NameSet = GameView::NameSet;

// Needs a free slot to end its probing; SeenAt keeps the table at most half full. The starting
// position comes from the hash in the upper 32 bits.
void Place(NameSet& set, uint64_t slot) {
  const size_t mask = set.slots.size() - 1;
  size_t at = static_cast<size_t>(slot >> 32) & mask;
  while (set.slots[at] != 0) at = (at + 1) & mask;
  set.slots[at] = slot;
  set.used.push_back(static_cast<uint32_t>(at));
}

// Returns the entry of the name first seen, or nullptr after recording it.
const NameSeen* SeenAt(NameSet& set, const NameSeen& entry) {
  if (set.slots.empty()) set.slots.assign(FirstSlots, 0);
  if (2 * (set.entries.size() + 1) > set.slots.size()) {
    std::vector<uint64_t> old(set.slots.size() * 2, 0);
    old.swap(set.slots);
    set.used.clear();
    // The hash travels in the slot, so moving needs no look at the names; Place fills used anew
    // with the new positions.
    for (uint64_t slot : old)
      if (slot != 0) Place(set, slot);
  }
  const uint32_t hash = HashName(entry.name);
  const size_t mask = set.slots.size() - 1;
  for (size_t at = hash & mask; set.slots[at] != 0; at = (at + 1) & mask) {
    const uint64_t slot = set.slots[at];
    // Different names can share a hash, so SameWord below still has to confirm a match.
    if (static_cast<uint32_t>(slot >> 32) != hash) continue;
    const NameSeen& seen = set.entries[static_cast<size_t>(slot & 0xFFFFFFFFu) - 1];
    // The pointer holds until the next new name is pushed, which may move the entries.
    if (SameWord(seen.name, entry.name)) return &seen;
  }
  set.entries.push_back(entry);
  // Taken after the push, the size is the new entry's index plus one: the first name stores 1, so
  // a slot in use is not 0 even if its hash is.
  Place(set, uint64_t{hash} << 32 | set.entries.size());
  return nullptr;
}

// Empties just the slots in use: a section with 5 keys costs 5 writes, however large the table has
// grown.
void ClearKeys(GameView& game) {
  for (uint32_t at : game.keyNames.used) game.keyNames.slots[at] = 0;
  game.keyNames.used.clear();
  game.keyNames.entries.clear();
}

bool HasControl(std::string_view content) {
  for (char c : content)
    if (c == '\v' || c == '\f' || c == '\x1A') return true;
  return false;
}

bool IsNumber(const RecordField& field) {
  return CodecOf(field.kind).numeric;
}

std::string Quoted(std::string_view content) {
  std::string out(1, '\'');
  out += QuotedLine(content);
  out += '\'';
  return out;
}

void Note(std::vector<OtherwiseLine>& lines, int line, std::string_view content, const std::string& why,
          int object = -1, int field = -1) {
  std::string note = Quoted(content);
  note += ' ';
  note += why;
  lines.push_back({line, std::move(note), object, field});
}

}  // namespace

std::string Visible(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // Unsigned, so bytes from 0x80 up do not fall below 0x20 and UTF-8 text passes unchanged.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\v') {
      out += "\\v";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c < 0x20 && c != '\t') {
      static const char digits[] = "0123456789ABCDEF";
      out += "\\x";
      // High half first: 0x1A gives the digits 1 and A.
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// At most 72 characters as shown: a control character written out counts as the four it
// takes, so a line of them quotes no longer than any other.
std::string QuotedLine(std::string_view content) {
  constexpr size_t Longest = 72;
  std::string out;
  for (size_t i = 0; i < content.size(); ++i) {
    const std::string shown = Visible(content.substr(i, 1));
    // Tested before adding, so an escape is not cut in half; the dots come on top, which makes 75
    // bytes at most.
    if (out.size() + shown.size() > Longest) return out + "...";
    out += shown;
  }
  return out;
}

GameView::GameView() : objects(ObjectCount) {}

void TakeGameLine(GameView& game, const IniLine& line) {
  const LineReading& r = line.game;
  // Either kind ends the open section. Key names may then appear afresh, so the key set is emptied
  // too.
  if (r.kind == LineKind::Header || r.kind == LineKind::Other) {
    game.current = -1;
    game.inSection = false;
    ClearKeys(game);
    ObjectRef seenBy{};
    const bool importerObject = line.importer.kind == LineKind::Header && FindObject(line.importer.name, seenBy);
    if (r.kind == LineKind::Other) return;  // the keys that follow belong to no section the game finds
    ObjectRef object = seenBy;
    // When both readers see the same name the lookup above is reused; otherwise the game's name is
    // looked up on its own.
    const bool sameName = line.importer.kind == LineKind::Header && line.importer.name == r.name;
    if (sameName ? importerObject : FindObject(r.name, object)) {
      SectionRead& s = game.objects[static_cast<size_t>(ObjectNumber(object))];
      // current is still -1 and inSection false here, so the keys of a repeated object section are
      // passed over.
      if (s.line != 0) return;  // the game reads only the first
      s.line = line.number;
      game.current = ObjectNumber(object);
      if (!importerObject || ObjectNumber(seenBy) != game.current)
        Note(game.lines, line.number, line.content,
             HasControl(line.content) ? "holds a control character that the game takes as a blank: it starts " +
                                            Bracketed(object) + " here"
                                      : "starts " + Bracketed(object) + " for the game",
             game.current);
      return;
    }
    // An object for the importer alone: inSection stays false, so the keys below it are not
    // followed either.
    if (importerObject) {
      Note(game.lines, line.number, line.content,
           r.name.find(']') != std::string_view::npos ? "holds a ']' after the name"
                                                      : "names [" + std::string(r.name) + "] for the game",
           ObjectNumber(seenBy));
      return;
    }
    game.inSection = true;
    if (const NameSeen* first = SeenAt(game.sectionNames, {r.name, line.number, {}}))
      Note(game.lines, line.number, line.content,
           "repeats the section of line " + std::to_string(first->line) + ": the game reads only the first");
    return;
  }
  if (r.kind != LineKind::Key) return;
  if (game.current >= 0) {
    const ObjectRef object = ObjectAt(game.current);
    const RecordField* field = FindField(r.name, object.category);
    if (!field) return;
    KeyAt& key = game.objects[static_cast<size_t>(game.current)].keys[FieldIndex(*field)];
    // The first line with a key fills the entry; later ones leave it as it is.
    if (key.line == 0) key = {line.number, r.value, line.content, r.equals};
    return;
  }
  if (!game.inSection) return;
  // A repeat that says the same changes nothing.
  const std::string_view value = r.equals ? GameValue(r.value) : std::string_view("\0", 1);
  // A bare key carries a single zero byte as its value, so "Key" and "Key=" differ while two bare
  // ones agree. A repeat is not recorded, so a third line is compared with the first as well.
  const NameSeen* first = SeenAt(game.keyNames, {r.name, line.number, value});
  if (first && first->value != value)
    Note(game.lines, line.number, line.content,
         "repeats " + std::string(r.name) + " of line " + std::to_string(first->line) + ": the game reads the first");
}

std::vector<OtherwiseLine> GameDifferences(GameView& game, const std::vector<SectionRead>& importer) {
  std::vector<OtherwiseLine> found = std::move(game.lines);
  std::unordered_set<int> noted;
  // The notes from TakeGameLine go in first, so add leaves a line alone that already has one.
  for (const OtherwiseLine& l : found) noted.insert(l.line);
  // Captured by reference in add: a note is tagged with the object and field the loops stand at.
  int o = 0, f = 0;
  auto add = [&](int line, std::string_view content, const std::string& why) {
    if (noted.insert(line).second) Note(found, line, content, why, o, f);
  };
  for (o = 0; o < ObjectCount; ++o) {
    const SectionRead& mine = importer[static_cast<size_t>(o)];
    const SectionRead& theirs = game.objects[static_cast<size_t>(o)];
    if (mine.line == 0 && theirs.line == 0) continue;
    const ObjectRef object = ObjectAt(o);
    for (const RecordField& field : RecordFields) {
      if (!HasField(field, object.category)) continue;
      f = static_cast<int>(FieldIndex(field));
      const KeyAt& i = mine.keys[FieldIndex(field)];
      const KeyAt& g = theirs.keys[FieldIndex(field)];
      if (i.line == 0 && g.line == 0) continue;
      const std::string key = field.key;
      if (g.line == i.line) {
        if (!g.equals) continue;  // a line both take as a key has a '='
        const std::string_view value = GameValue(g.value);
        if (value == i.value) continue;
        // What the game has beyond the importer's value; min keeps substr in range when the game's
        // value is the shorter. With "800" for the importer and "800 ; cheap" for the game, rest
        // is "; cheap".
        const std::string_view rest = TrimBlanks(value.substr(std::min(value.size(), i.value.size())));
        if (value.substr(0, i.value.size()) == i.value && !rest.empty() && rest[0] == ';') {
          // Comments after numbers are counted and share one note at the end, instead of one for
          // each line.
          if (IsNumber(field)) {
            if (game.numberComments++ == 0) {
              game.firstNumberComment = g.line;
              game.numberCommentLine = g.content;
            }
            continue;
          }
          add(g.line, g.content, "has a comment after the value: the game reads '" + QuotedLine(value) + "'");
        } else {
          add(g.line, g.content, "gives the game the value '" + QuotedLine(value) + "'");
        }
        continue;
      }
      // From here on the two readers took the key from different lines, or one of them did not
      // find it.
      if (g.line != 0) {
        const std::string other = i.line != 0 ? "line " + std::to_string(i.line) : std::string();
        if (!g.equals)
          add(g.line, g.content,
              "has no '=': the game reads no value for " + key + (i.line != 0 ? ", not " + other + "'s" : ""));
        else if (HasControl(g.content))
          add(g.line, g.content,
              "holds a control character that the game takes as a blank: the game reads " + key + " here" +
                  (i.line != 0 ? ", not in " + other : ", the import nowhere"));
        else
          add(g.line, g.content,
              "is where the game reads " + key + (i.line != 0 ? ", not " + other : "; the import reads none"));
        continue;
      }
      // The game finds no such key where the importer read one.
      if (theirs.line != mine.line) continue;  // the section's own note says why
      add(i.line, i.content, "is no " + Bracketed(object) + " " + key + " for the game");
    }
  }
  if (game.numberComments > 0) {
    // With three such values the first met is quoted and "(so do 2 more lines)" follows.
    const int more = game.numberComments - 1;
    Note(found, game.firstNumberComment, game.numberCommentLine,
         "has a comment after a number, which the game reads as part of the value" +
             (more == 1 ? " (so does 1 more line)"
              : more > 1 ? " (so do " + std::to_string(more) + " more lines)" : std::string()));
  }
  // The scan above went by object and field, so its notes are not yet in line order.
  std::stable_sort(found.begin(), found.end(),
                   [](const OtherwiseLine& a, const OtherwiseLine& b) { return a.line < b.line; });
  return found;
}
