/*
 * Makes rule texts and tables for tests, and compares texts line by line. ModderRulesIni edits the
 * writer's text through Replace, which throws when the expected wording is gone, so a change in
 * the writer shows up as a broken fixture. DifferentLines builds on LinesWithEnds, and
 * ScrambledTables changes the tables themselves with a seeded generator.
 */
#include "support/modder_rules.h"

#include <stdexcept>

#include "rule_files/rules_writer.h"
#include "rules/fields.h"

namespace {

// Changes the first match at or after start and leaves later ones alone.
void Replace(std::string& text, const std::string& from, const std::string& to, size_t start = 0) {
  const size_t at = text.find(from, start);
  if (at == std::string::npos) throw std::logic_error("fixture: no " + from);
  text.replace(at, from.size(), to);
}

}  // namespace

std::string ModderRulesIni() {
  std::string text = RulesText(DefaultTables());
  text.insert(0, "; My balance mod, version 2\n;   keep the comments\n");
  // A weapon section of their own: new values, a comment, a key the objects also have.
  Replace(text, "[Colt45]\r\nDamage=50\r\n", "[Colt45]\r\nDamage=65 ; was 50\r\n");
  // Searching from the section header keeps an earlier section's Speed=100 out of reach. The new
  // line ends in LF among CR LF neighbours.
  Replace(text, "Speed=100\r\n", "Speed = 120\n", text.find("[Colt45]"));
  // [E1] with LF lines and its own spacing.
  const size_t e1 = text.find("[E1]\r\n");
  // The 4 takes in the last key's line end and the blank line after it.
  const size_t e1End = text.find("\r\n\r\n", e1) + 4;
  std::string section = text.substr(e1, e1End - e1);
  std::erase(section, '\r');
  Replace(section, "Cost=100\n", "  Cost  =   120   ; rifleman\n");
  Replace(section, "Sight=4\n", "Sight=4\t\n");
  // Uses the old length, because section has become shorter or longer by now.
  text.replace(e1, e1End - e1, section);
  Replace(text, "Speed=9\r\n", "speed= 10\t\r\n", text.find("[1TNK]\r\n"));
  // A section of their own, and a last line without a line end.
  text += "[MyNotes]\r\nAuthor=me\r\n; the end";
  return text;
}

std::vector<std::string> LinesWithEnds(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    // CR LF counts as one end of two characters, a lone CR or LF as one: "a\r\nb\n" gives "a\r\n"
    // and "b\n".
    end += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    lines.push_back(text.substr(from, end - from));
    from = end;
  }
  return lines;
}

// Line ends take part, so a line that went from CR LF to LF counts as different.
std::vector<size_t> DifferentLines(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = LinesWithEnds(a), y = LinesWithEnds(b);
  if (x.size() != y.size()) throw std::logic_error("fixture: the texts have different numbers of lines");
  std::vector<size_t> differ;
  for (size_t n = 0; n < x.size(); ++n)
    if (x[n] != y[n]) differ.push_back(n);
  return differ;
}

TablesImage ScrambledTables(uint32_t seed) {
  TablesImage tables = DefaultTables();
  uint32_t state = seed;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped.
    return (state >> 8) % n;
  };
  for (Category category : AllCategories)
    for (int i = 1; i <= InfoOf(category).count; ++i)
      for (const RecordField& field : RecordFields) {
        // Changes about one field in four. Fields the category lacks use up no random number.
        if (!HasField(field, category) || next(4) != 0) continue;
        uint8_t* record = RecordIn(tables, category, i);
        const FieldRef ref = RefOf(field, category);
        switch (field.kind) {
          case FieldKind::Number:
          // About a third become 0, the others 0 to 1999.
          case FieldKind::PositiveNumber: WriteField(record, ref, static_cast<int16_t>(next(3) == 0 ? 0 : next(2000))); break;
          case FieldKind::Switch: WriteField(record, ref, static_cast<int16_t>(next(2))); break;
          case FieldKind::Armour: WriteField(record, ref, static_cast<int16_t>(1 + next(5))); break;
          case FieldKind::Owner: WriteField(record, ref, static_cast<int16_t>(next(3))); break;
          // Half become 0; the rest stay below WeaponCount.
          case FieldKind::Weapon: WriteField(record, ref, static_cast<int16_t>(next(2) ? 0 : next(WeaponCount))); break;
          case FieldKind::Prerequisites:
            // The two slots are drawn separately, each from 0 to BuildingCount.
            WriteField(record, ref, static_cast<int16_t>(next(2) ? 0 : next(BuildingCount + 1)));
            WriteField(record, SecondRef(ref), static_cast<int16_t>(next(2) ? 0 : next(BuildingCount + 1)));
            break;
        }
      }
  return tables;
}
