// The field kinds' codecs, walked kind by kind from their table: every text a codec writes
// reads back through the same codec, every value goes into its bytes and back, and every
// field of the record table has a kind the table describes. Nothing here names a kind, so a
// kind added to the table is tested by these as it stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "rules/field_kinds.h"
#include "rules/fields.h"

namespace {

// Every value one stored value of the codec's width can hold.
std::vector<int16_t> StoredValues(const KindCodec& codec) {
  std::vector<int16_t> values;
  if (codec.width == 1) {
    for (int v = 0; v <= 0xFF; ++v) values.push_back(static_cast<int16_t>(v));
  } else {
    for (int v = -32768; v <= 32767; ++v) values.push_back(static_cast<int16_t>(v));
  }
  return values;
}

// The values of a field: one value alone, or pairs of values around the named ones.
std::vector<FieldValue> FieldValues(const KindCodec& codec) {
  std::vector<FieldValue> values;
  if (codec.values == 1) {
    for (int16_t v : StoredValues(codec)) values.push_back({v, 0});
    return values;
  }
  for (int a = -2; a <= 40; ++a)
    for (int b = -2; b <= 40; ++b) values.push_back({static_cast<int16_t>(a), static_cast<int16_t>(b)});
  for (int16_t edge : {int16_t{-32768}, int16_t{32767}, int16_t{255}, int16_t{256}})
    values.push_back({edge, 1}), values.push_back({1, edge});
  return values;
}

std::string Numbers(FieldValue value) { return std::to_string(value[0]) + "," + std::to_string(value[1]); }

TEST(FieldKinds, TheTableDescribesEveryKindOnceAndEveryFieldsKind) {
  std::set<std::string> names;
  for (const KindCodec& codec : KindCodecs) {
    EXPECT_TRUE(names.insert(codec.name).second) << codec.name;
    EXPECT_TRUE(codec.width == 1 || codec.width == 2) << codec.name;
    EXPECT_TRUE(codec.values == 1 || codec.values == 2) << codec.name;
    EXPECT_LE(codec.values, FieldValue{}.size()) << codec.name;
    EXPECT_FALSE(codec.alwaysWritten && codec.zeroByAbsence) << codec.name << ": written always and left out for 0";
    EXPECT_EQ(codec.numeric, std::string(codec.offered).empty()) << codec.name << ": a number offers its range";
    EXPECT_TRUE(codec.iniText && codec.exactText && codec.parse && codec.pageText && codec.changeText) << codec.name;
    // Two values need their own cells; one value may use the field's.
    if (codec.values > 1) {
      EXPECT_TRUE(codec.cellText && codec.exactCellText && codec.parseCell) << codec.name;
    }
  }
  for (const RecordField& field : RecordFields) {
    EXPECT_LT(static_cast<size_t>(field.kind), std::size(KindCodecs)) << field.key;
    EXPECT_EQ(CodecOf(field.kind).kind, field.kind) << field.key;
  }
}

// The writer's text of a value reads back as a value of that same text, and the exact text
// as the value itself; a refused text says why.
TEST(FieldKinds, EveryTextTheCodecWritesReadsBack) {
  for (const KindCodec& codec : KindCodecs) {
    int exact = 0;
    for (const FieldValue value : FieldValues(codec)) {
      std::string text, again, why;
      FieldValue read{};
      if (codec.iniText(value, text)) {
        ASSERT_TRUE(ParseValue(codec.kind, " " + text + "\t", read, why)) << codec.name << " " << text << ": " << why;
        ASSERT_TRUE(codec.iniText(read, again)) << codec.name << " " << text;
        ASSERT_EQ(again, text) << codec.name << " " << Numbers(value);
      }
      if (codec.exactText(value, text)) {
        ++exact;
        ASSERT_TRUE(ParseValue(codec.kind, text, read, why)) << codec.name << " " << text << ": " << why;
        ASSERT_EQ(read, value) << codec.name << " " << text;
      }
      ASSERT_FALSE(codec.changeText(value).empty()) << codec.name << " " << Numbers(value);
    }
    EXPECT_GT(exact, 1) << codec.name << ": some value has an exact text";
    FieldValue read{};
    std::string why;
    EXPECT_FALSE(ParseValue(codec.kind, "no such value, no", read, why)) << codec.name;
    EXPECT_FALSE(why.empty()) << codec.name;
  }
}

TEST(FieldKinds, EveryCellTheCodecWritesReadsBack) {
  for (const KindCodec& codec : KindCodecs)
    for (const int16_t value : StoredValues(codec)) {
      std::string text, why;
      int16_t read = 0;
      const std::string cell = CellText(codec.kind, value);
      if (!cell.empty()) {
        ASSERT_TRUE(ParseCell(codec.kind, cell, read, why)) << codec.name << " " << cell << ": " << why;
        ASSERT_EQ(CellText(codec.kind, read), cell) << codec.name << " " << value;
      }
      if (ExactCellText(codec.kind, value, text)) {
        ASSERT_TRUE(ParseCell(codec.kind, " " + text + " ", read, why)) << codec.name << " " << text << ": " << why;
        ASSERT_EQ(read, value) << codec.name << " " << text;
      }
    }
}

// A page shows a word for every value a file can give, and something or nothing (never a
// wild pointer) for any byte a damaged block holds.
TEST(FieldKinds, PagesShowEveryValueAFileCanGive) {
  for (const KindCodec& codec : KindCodecs)
    for (const int16_t value : StoredValues(codec)) {
      PageDigits digits;
      const std::string_view shown = codec.pageText(value, digits);
      std::string text;
      if (ExactCellText(codec.kind, value, text)) {
        ASSERT_FALSE(shown.empty()) << codec.name << " " << value;
      }
      ASSERT_EQ(std::string(shown).find('\0'), std::string::npos) << codec.name << " " << value;
    }
}

// Each value of every field lands in its own bytes of the record and nowhere else.
TEST(FieldKinds, EveryFieldsValuesGoIntoItsBytesAndBack) {
  for (Category category : AllCategories)
    for (const RecordField& field : RecordFields) {
      if (!HasField(field, category)) continue;
      const KindCodec& codec = CodecOf(field.kind);
      const size_t size = InfoOf(category).recordSize, offset = RefOf(field, category).offset;
      std::vector<uint8_t> record(size, 0xA5);
      const std::vector<uint8_t> before = record;
      const FieldValue value{static_cast<int16_t>(codec.width == 1 ? 0x34 : 0x1234),
                             static_cast<int16_t>(codec.values > 1 ? 0x0756 : 0)};
      StoreValue(record.data(), field, category, value);
      EXPECT_EQ(ReadValue(record.data(), field, category), value) << field.key;
      for (size_t b = 0; b < size; ++b)
        if (b < offset || b >= offset + ValueBytes(field.kind)) {
          EXPECT_EQ(record[b], before[b]) << field.key << " byte " << b;
        }
      EXPECT_EQ(record[offset], 0x34) << field.key << ": little-endian";
    }
}

// The texts users meet, one row per kind and case.
TEST(FieldKinds, TextsOfKnownValues) {
  struct Case {
    FieldKind kind;
    FieldValue value;
    const char* ini;  // nullptr: no line
    const char* cell;
    const char* page;
    const char* change;
  };
  const Case cases[] = {
      {FieldKind::Number, {-5, 0}, "-5", "-5", "-5", "-5"},
      {FieldKind::PositiveNumber, {0, 0}, nullptr, "0", "0", "0"},
      {FieldKind::PositiveNumber, {-3, 0}, nullptr, "-3", "-3", "-3"},
      {FieldKind::PositiveNumber, {7, 0}, "7", "7", "7", "7"},
      {FieldKind::Switch, {0, 0}, "no", "no", "no", "no"},
      {FieldKind::Switch, {7, 0}, "yes", "yes", "yes", "yes"},
      {FieldKind::Armour, {0, 0}, nullptr, "", "", "0"},
      {FieldKind::Armour, {5, 0}, "concrete", "concrete", "concrete", "concrete"},
      {FieldKind::Owner, {2, 0}, "allies,soviet", "allies,soviet", "A,S", "A,S (allies,soviet)"},
      {FieldKind::Owner, {3, 0}, nullptr, "", "", "3"},
      {FieldKind::Weapon, {0, 0}, nullptr, "", WeaponTitles[0], "no weapon"},
      {FieldKind::Prerequisites, {0, 0}, nullptr, "", "none", "no building"},
  };
  for (const Case& c : cases) {
    const KindCodec& codec = CodecOf(c.kind);
    std::string ini;
    const bool line = codec.iniText(c.value, ini);
    EXPECT_EQ(line, c.ini != nullptr) << codec.name << " " << Numbers(c.value);
    if (line && c.ini) {
      EXPECT_EQ(ini, c.ini) << codec.name;
    }
    EXPECT_EQ(CellText(c.kind, c.value[0]), c.cell) << codec.name << " " << Numbers(c.value);
    PageDigits digits;
    EXPECT_EQ(codec.pageText(c.value[0], digits), c.page) << codec.name << " " << Numbers(c.value);
    EXPECT_EQ(codec.changeText(c.value), c.change) << codec.name << " " << Numbers(c.value);
  }
  // Prerequisites: the second stands alone when there is no first.
  std::string text;
  ASSERT_TRUE(CodecOf(FieldKind::Prerequisites).iniText({0, 3}, text));
  EXPECT_EQ(text, BuildingCodes[3]);
  ASSERT_TRUE(CodecOf(FieldKind::Prerequisites).iniText({1, 3}, text));
  EXPECT_EQ(text, std::string(BuildingCodes[1]) + "," + BuildingCodes[3]);
}

}  // namespace
