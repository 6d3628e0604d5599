// RULES.INI: template head, one section per infantry, vehicle and building type from the
// working tables, template tail.
#include "output/rules_writer.h"

#include <charconv>
#include <cstring>

#include "output/template.h"
#include "rules/tables.h"

namespace {

// Passed to TextCreate as the place that a runtime error names. Failed writes end in that error
// and do not return, so the functions below check no results.
constexpr const char* WriterPlace = "WriteRules";

// ArmorKind 1..5 and OwnerKind 0..2; other values write no line.
constexpr const char* ArmorTexts[] = {nullptr, "none", "wood", "light", "heavy", "concrete"};
// Counts the null entry too, so it is 6 and the largest armour with a text is 5.
constexpr int ArmorKinds = sizeof ArmorTexts / sizeof ArmorTexts[0];
constexpr const char* OwnerTexts[] = {"soviet", "allies", "allies,soviet"};
constexpr int OwnerKinds = sizeof OwnerTexts / sizeof OwnerTexts[0];

// One line being assembled: key, "=", value; at most 255 characters.
struct Line {
  // Unset until Start has run; after that it is NUL-terminated following each call.
  char text[256];
  // Characters before the NUL, at most 255.
  size_t len;
};

// Cuts off what does not fit, without an error: with len at 250, a text of 10 characters adds its
// first 5. The byte held back in room is for the NUL.
void Append(Line& line, const char* text) {
  size_t room = sizeof line.text - 1 - line.len;
  size_t n = std::strlen(text);
  if (n > room) n = room;
  std::memcpy(line.text + line.len, text, n);
  line.len += n;
  line.text[line.len] = '\0';
}

void Start(Line& line, const char* text) {
  line.len = 0;
  Append(line, text);
}

void AppendInt(Line& line, int16_t value) {
  char digits[8];
  // to_chars writes no NUL, so one byte is held back for it. The longest value, "-32768", takes 6
  // characters and the NUL, within the 8 bytes.
  auto result = std::to_chars(digits, digits + sizeof digits - 1, static_cast<int>(value));
  *result.ptr = '\0';
  Append(line, digits);
}

void IntLine(TextFile& file, const char* key, int16_t value) {
  Line line;
  Start(line, key);
  Append(line, "=");
  AppendInt(line, value);
  TextWriteLine(file, line.text);
}

// Any value other than 0 gives "yes", so a 2 in the record is not kept apart from a 1.
void SwitchLine(TextFile& file, const char* key, U8 value) {
  Line line;
  Start(line, key);
  Append(line, value ? "=yes" : "=no");
  TextWriteLine(file, line.text);
}

// value must not be null, since Append measures it with strlen; ArmorLine, OwnerLine and
// WeaponLine check the index before they look up a text.
void TextLine(TextFile& file, const char* key, const char* value) {
  Line line;
  Start(line, key);
  Append(line, "=");
  Append(line, value);
  TextWriteLine(file, line.text);
}

void ArmorLine(TextFile& file, int16_t armor) {
  // The lower bound also keeps the null entry at index 0 away from TextLine.
  if (armor >= 1 && armor < ArmorKinds) TextLine(file, "Armor", ArmorTexts[armor]);
}

void OwnerLine(TextFile& file, U8 owner) {
  if (owner < OwnerKinds) TextLine(file, "Owner", OwnerTexts[owner]);
}

// Written in pieces: the first code, then "," and the second code, or the line end alone.
// With no first prerequisite the second stands alone.
void PrerequisiteLine(TextFile& file, int16_t first, int16_t second) {
  // Both numbers go through BuildingIndex before any test or lookup, so the comparisons with 0 and
  // the index into BuildingCodes use its result and not the raw record value.
  int a = BuildingIndex(first);
  int b = BuildingIndex(second);
  // With first 0 and second 5 the line holds code 5 alone, not an empty piece before a comma. The
  // importer then reads it into the first place. With both at 0 no line is written.
  if (a == 0) {
    a = b;
    b = 0;
  }
  if (a == 0) return;
  Line line;
  Start(line, "Prerequisite=");
  Append(line, BuildingCodes[a]);
  TextWrite(file, line.text);
  if (b != 0) {
    // Start reuses the buffer; this is possible because TextWrite has already copied the first
    // piece into the file's own buffer.
    Start(line, ",");
    Append(line, BuildingCodes[b]);
    TextWriteLine(file, line.text);
  } else {
    TextWriteLine(file, "");
  }
}

void WeaponLine(TextFile& file, const char* key, int16_t weapon) {
  // Index 0 means no weapon and writes no line.
  int n = WeaponIndex(weapon);
  if (n != 0) TextLine(file, key, WeaponKeys[n]);
}

void PositiveLine(TextFile& file, const char* key, int16_t value) {
  // Zero and negative values leave the key out altogether, where IntLine would write them.
  if (value > 0) IntLine(file, key, value);
}

// Lines from Ammo to DoubleOwned, shared by infantry and vehicles.
template <class Record>
void UnitLines(TextFile& file, const Record& r) {
  // The order of the calls is the order of the lines in the file. Record may be any type that has
  // these members; a missing one fails at compile time.
  IntLine(file, "Ammo", r.Ammo);
  ArmorLine(file, r.Armor);
  SwitchLine(file, "Cloakable", r.Cloakable);
  IntLine(file, "Cost", r.Cost);
  SwitchLine(file, "Explodes", r.Explodes);
  IntLine(file, "GuardRange", r.GuardRange);
  SwitchLine(file, "Invisible", r.Invisible);
  OwnerLine(file, r.Owner);
  IntLine(file, "Points", r.Points);
  PrerequisiteLine(file, r.Prerequisite1, r.Prerequisite2);
  WeaponLine(file, "Primary", r.Primary);
  WeaponLine(file, "Secondary", r.Secondary);
  PositiveLine(file, "ROT", r.ROT);
  PositiveLine(file, "Reload", r.Reload);
  SwitchLine(file, "Selfhealing", r.Selfhealing);
  IntLine(file, "Sight", r.Sight);
  IntLine(file, "Strength", r.Strength);
  IntLine(file, "TechLevel", r.TechLevel);
  SwitchLine(file, "Sensors", r.Sensors);
  SwitchLine(file, "DoubleOwned", r.DoubleOwned);
}

void InfantrySection(TextFile& file, int i) {
  const InfantryRecord& r = InfantryTable[i];
  // The section line is written just as the table holds it, while BuildingSection puts the
  // brackets around its code itself.
  TextWriteLine(file, InfantrySections[i]);
  UnitLines(file, r);
  SwitchLine(file, "C4", r.C4);
  SwitchLine(file, "FraidyCat", r.FraidyCat);
  SwitchLine(file, "Infiltrate", r.Infiltrate);
  SwitchLine(file, "IsCanine", r.IsCanine);
  IntLine(file, "Speed", r.Speed);
}

void VehicleSection(TextFile& file, int i) {
  const VehicleRecord& r = VehicleTable[i];
  TextWriteLine(file, VehicleSections[i]);
  UnitLines(file, r);
  IntLine(file, "Passengers", r.Passengers);
  IntLine(file, "Speed", r.Speed);
}

void BuildingSection(TextFile& file, int i) {
  // Not built on UnitLines, because buildings get no Cloakable, GuardRange, Invisible, Reload or
  // DoubleOwned line. A change to a line common to all three types must therefore be made here as
  // well.
  const BuildingRecord& r = BuildingTable[i];
  Line header;
  Start(header, "[");
  Append(header, BuildingCodes[i]);
  Append(header, "]");
  TextWriteLine(file, header.text);
  IntLine(file, "Ammo", r.Ammo);
  ArmorLine(file, r.Armor);
  IntLine(file, "Cost", r.Cost);
  SwitchLine(file, "Explodes", r.Explodes);
  OwnerLine(file, r.Owner);
  IntLine(file, "Points", r.Points);
  PrerequisiteLine(file, r.Prerequisite1, r.Prerequisite2);
  WeaponLine(file, "Primary", r.Primary);
  WeaponLine(file, "Secondary", r.Secondary);
  PositiveLine(file, "ROT", r.ROT);
  SwitchLine(file, "Selfhealing", r.Selfhealing);
  IntLine(file, "Sight", r.Sight);
  IntLine(file, "Strength", r.Strength);
  IntLine(file, "TechLevel", r.TechLevel);
  SwitchLine(file, "Sensors", r.Sensors);
  SwitchLine(file, "BaseNormal", r.BaseNormal);
  IntLine(file, "Adjacent", r.Adjacent);
  SwitchLine(file, "Bib", r.Bib);
  SwitchLine(file, "Capturable", r.Capturable);
  SwitchLine(file, "Crewed", r.Crewed);
  IntLine(file, "Power", r.Power);
  SwitchLine(file, "Powered", r.Powered);
  SwitchLine(file, "Repairable", r.Repairable);
  IntLine(file, "Storage", r.Storage);
  SwitchLine(file, "Unsellable", r.Unsellable);
  SwitchLine(file, "WaterBound", r.WaterBound);
}

}  // namespace

void WriteTemplateHead(TextFile& file) {
  for (const char* line : TemplateHead) TextWriteLine(file, line);
}

void WriteTemplateTail(TextFile& file) {
  for (const char* line : TemplateTail) TextWriteLine(file, line);
}

void StageRules(TextFile& file, const char* name, bool sync) {
  // The old file keeps its marks until the new one replaces it: the replacement is a
  // rename, which a read-only mark does not stop (on Windows the commit clears the mark
  // at that moment, and puts it back if the replacement fails).
  TextCreate(file, name, sync, WriterPlace);
  WriteTemplateHead(file);
  TextWriteLine(file, "");
  // The tables count from 1, so entry 0 is skipped here and in the two loops below. Each section
  // ends with an empty line, which also separates the last building from the tail.
  for (int i = 1; i <= InfantryCount; ++i) {
    InfantrySection(file, i);
    TextWriteLine(file, "");
  }
  for (int i = 1; i <= VehicleCount; ++i) {
    VehicleSection(file, i);
    TextWriteLine(file, "");
  }
  for (int i = 1; i <= BuildingCount; ++i) {
    BuildingSection(file, i);
    TextWriteLine(file, "");
  }
  WriteTemplateTail(file);
  SetReplacementAttributes(file.file, AttrReadOnly | AttrHidden | AttrSystem);
  TextClose(file);
}

void WriteRulesFile(const char* name, bool sync) {
  TextFile file;
  StageRules(file, name, sync);
  CommitReplacement(file.file);
}

void WriteRules() { WriteRulesFile(RulesFileName, true); }
