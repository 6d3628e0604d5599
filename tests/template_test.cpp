/*
 * Checks the fixed text of the rules template, held as a head and a tail of lines, against
 * expectations written out in this file. Parse splits each part into sections once, HeadSections
 * and TailSections keep the result, and Find looks a section up by name. The tables of weapons,
 * projectiles, warheads, lands and orders serve several tests at once: TailSectionList joins their
 * names into the expected order, and other tests compare keys and values with the same rows. A
 * changed template line therefore usually needs its row here changed too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rule_files/template.h"
#include "rules/tables.h"

namespace {

using Lines = std::vector<std::string>;

// One parsed section. keys and lines run in parallel in file order and keep repeats, while values
// holds one entry for a key, the last one read.
struct Section {
  std::string name;  // without brackets
  // Counted within its own part, so it indexes Head() or Tail(), whichever the section came from.
  size_t header;     // line index of the header
  Lines keys;
  Lines lines;       // whole key lines
  std::map<std::string, std::string> values;
};

// A missing line (a short initialiser list) reads as empty here; the line count test names it.
std::string LineAt(std::span<const char* const> text, size_t i) {
  return text[i] ? text[i] : "";
}

// The size check refuses "[]", so a header has at least one character for its name; "[A]" is the
// shortest.
bool IsHeader(const std::string& line) {
  return line.size() > 2 && line.front() == '[' && line.back() == ']';
}

std::span<const char* const> Head() { return {TemplateHead, TemplateHeadLines}; }
std::span<const char* const> Tail() { return {TemplateTail, TemplateTailLines}; }

// Key lines before the first header (the head's title) are not part of any section.
std::vector<Section> Parse(std::span<const char* const> text) {
  // Opens a section at each header and adds the following non-empty lines to the newest one.
  // "[Easy]" followed by "ROF=.8" gives the name Easy, the key ROF and the value .8.
  std::vector<Section> sections;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string line = LineAt(text, i);
    if (IsHeader(line)) {
      // Fills the members in declaration order, so moving a member of Section means changing this
      // line.
      sections.push_back({line.substr(1, line.size() - 2), i, {}, {}, {}});
    } else if (!line.empty() && !sections.empty()) {
      const size_t eq = line.find('=');
      // Without "=" the whole line becomes the key and the value is empty; the line kinds test
      // reports such a line.
      const std::string key = line.substr(0, eq);
      sections.back().keys.push_back(key);
      sections.back().lines.push_back(line);
      sections.back().values[key] = eq == std::string::npos ? "" : line.substr(eq + 1);
    }
  }
  return sections;
}

// Parsed on first use and kept for the whole run, so pointers from Find stay valid and tests can
// share them.
const std::vector<Section>& HeadSections() {
  static const auto sections = Parse(Head());
  return sections;
}

const std::vector<Section>& TailSections() {
  static const auto sections = Parse(Tail());
  return sections;
}

// Searches the head before the tail and gives the first match, or nullptr when no section has the
// name. The test for unique names makes sure that first match is the one meant.
const Section* Find(const std::string& name) {
  for (const auto* list : {&HeadSections(), &TailSections()})
    for (const auto& s : *list)
      if (s.name == name) return &s;
  return nullptr;
}

Lines Names(const std::vector<Section>& sections) {
  Lines names;
  for (const auto& s : sections) names.push_back(s.name);
  return names;
}

// An asset name of the game: upper-case letters and digits, such as "GUNFIRE" or "120MM".
bool IsUpperName(const std::string& v) {
  // Takes unsigned char because std::isupper is undefined for negative values, which a plain char
  // can have.
  const auto upper = [](unsigned char c) { return std::isupper(c) != 0; };
  // Needs at least one letter, so "500" and an empty value fail while "120MM" passes. The
  // underscore is accepted as well.
  return std::any_of(v.begin(), v.end(), upper) &&
         std::all_of(v.begin(), v.end(), [&](unsigned char c) {
           return upper(c) || std::isdigit(c) || c == '_';
         });
}

const Lines kCountries = {"England", "Germany", "France", "Ukraine",
                          "USSR",    "Greece",  "Turkey", "Spain"};

// The order counts: the names parsed from the head are compared with this list position by
// position.
const Lines kHeadSections = {"General", "ThemeControl", "MultiplayerDefaults", "Recharge",
                             "Maximums", "AI", "IQ", "England", "Germany", "France",
                             "Ukraine", "USSR", "Greece", "Turkey", "Spain",
                             "Easy", "Normal", "Difficult"};

// What one weapon section must hold. extraKeys are the keys after the six that the weapons share,
// in file order.
struct WeaponRow {
  const char* name;
  Lines extraKeys;
  const char* projectile;
  const char* warhead;
};

// Row order is the order of the sections in the tail, which must also be that of WeaponKeys.
const std::vector<WeaponRow> kWeapons = {
    {"Colt45", {"Report"}, "Invisible", "HollowPoint"},
    {"ZSU-23", {"Anim", "Report"}, "Ack", "AP"},
    {"Vulcan", {"Report", "Anim"}, "Invisible", "SA"},
    {"Maverick", {"Report"}, "HeatSeeker", "AP"},
    {"Camera", {"Camera"}, "Invisible", "Super"},
    {"FireballLauncher", {}, "Fireball", "Fire"},
    {"Flamer", {}, "Fireball", "Fire"},
    {"Sniper", {"Report"}, "Invisible", "HollowPoint"},
    {"ChainGun", {"Report", "Anim"}, "Invisible", "SA"},
    {"Pistol", {"Report"}, "Invisible", "SA"},
    {"M1Carbine", {"Report"}, "Invisible", "SA"},
    {"Dragon", {"Report"}, "HeatSeeker", "AP"},
    {"Hellfire", {"Report"}, "HeatSeeker", "AP"},
    {"Grenade", {}, "Lobbed", "HE"},
    {"75mm", {"Report", "Anim"}, "Cannon", "AP"},
    {"90mm", {"Report", "Anim"}, "Cannon", "AP"},
    {"105mm", {"Report", "Anim"}, "Cannon", "AP"},
    {"120mm", {"Report", "Anim", "Burst"}, "Cannon", "AP"},
    {"TurretGun", {"Report", "Anim"}, "Cannon", "AP"},
    {"MammothTusk", {"Report", "Burst"}, "HeatSeeker", "HE"},
    {"155mm", {"Report", "Anim"}, "Ballistic", "HE"},
    {"M60mg", {"Report", "Anim"}, "Invisible", "SA"},
    {"Napalm", {}, "Bomblet", "Fire"},
    {"TeslaZap", {"Report", "Charges"}, "Invisible", "Super"},
    {"Nike", {"Report", "Anim"}, "AAMissile", "AP"},
    {"RedEye", {"Report", "Anim"}, "AAMissile", "AP"},
    {"8Inch", {"Report", "Anim", "Supress"}, "Ballistic", "HE"},
    {"Stinger", {"Report", "Burst", "TurboBoost"}, "LaserGuided", "AP"},
    {"TorpTube", {"Report"}, "Torpedo", "AP"},
    {"2Inch", {"Report", "Anim"}, "Cannon", "AP"},
    {"DepthCharge", {}, "Catapult", "AP"},
    {"ParaBomb", {"Report"}, "Parachute", "HE"},
    {"DogJaw", {"Report"}, "LeapDog", "Organic"},
    {"Heal", {"Report"}, "Invisible", "Organic"},
    {"SCUD", {"Report"}, "FROG", "HE"},
};

// A section with its exact keys in file order; no values are given here.
struct KeyList {
  const char* section;
  Lines keys;
};

// GPSSatellite, NukeUp and NukeDown are in the list although no weapon row names them; a test
// below relies on that.
const std::vector<KeyList> kProjectiles = {
    {"Invisible", {"Inviso", "Image"}},
    {"LeapDog", {"Image", "Translucent", "Rotates", "Proximity", "ROT"}},
    {"Cannon", {"Image"}},
    {"Ack", {"Image", "Inviso", "AA", "AG"}},
    {"Torpedo", {"UnderWater", "Image", "Rotates", "ASW"}},
    {"FROG", {"Arm", "High", "Shadow", "Proximity", "Animates", "Ranged", "Inaccurate", "Image",
              "Rotates"}},
    {"HeatSeeker", {"Arm", "High", "Shadow", "Proximity", "Animates", "Ranged", "Inaccurate", "AA",
                    "Image", "ROT", "Rotates", "Translucent"}},
    {"LaserGuided", {"Arm", "High", "Shadow", "Proximity", "Animates", "Ranged", "AA", "Image",
                     "ROT", "Rotates", "Translucent"}},
    {"AAMissile", {"Arm", "High", "Shadow", "Proximity", "Animates", "Ranged", "AA", "AG", "Image",
                   "ROT", "Rotates", "Translucent"}},
    {"Lobbed", {"High", "Arcing", "Inaccurate", "Image", "Frames", "Translucent"}},
    {"Catapult", {"High", "Arcing", "Inaccurate", "Image", "Frames", "ASW", "AG", "Translucent"}},
    {"Bomblet", {"Arm", "RangeLimit", "High", "Dropping", "Image", "Frames", "Translucent"}},
    {"Ballistic", {"High", "Arcing", "Inaccurate", "Image"}},
    {"Parachute", {"Arm", "RangeLimit", "High", "Dropping", "Parachuted"}},
    {"GPSSatellite", {"Gigundo", "High", "Image", "Frames"}},
    {"NukeUp", {"Gigundo", "High", "Image", "Frames"}},
    {"NukeDown", {"Gigundo", "High", "Image", "Frames"}},
    {"Fireball", {"Animates", "Image", "Frames"}},
};

struct WarheadRow {
  const char* section;
  Lines keys;
  const char* verses;
};

// Verses is compared as text, so spacing, order and percent signs all count.
const std::vector<WarheadRow> kWarheads = {
    {"SA", {"Spread", "Verses", "Explosion", "InfDeath"}, "100%,50%,60%,25%,25%"},
    {"HE", {"Spread", "Wall", "Wood", "Verses", "Explosion", "InfDeath"}, "90%,75%,60%,25%,100%"},
    {"AP", {"Spread", "Wall", "Wood", "Verses", "Explosion", "InfDeath"}, "30%,75%,75%,100%,50%"},
    {"Fire", {"Spread", "Wood", "Verses", "Explosion", "InfDeath"}, "90%,100%,60%,25%,50%"},
    {"HollowPoint", {"Spread", "Verses", "Explosion", "InfDeath"}, "100%,5%,5%,5%,5%"},
    {"Super", {"Spread", "Verses", "InfDeath"}, "100%,100%,100%,100%,100%"},
    {"Organic", {"Spread", "Verses", "InfDeath"}, "100%,0%,0%,0%,0%"},
    {"Nuke", {"Spread", "Wall", "Wood", "Ore", "Verses", "Explosion", "InfDeath"},
     "90%,100%,60%,25%,50%"},
};

// The four percentages and the switch become the section's five lines, built in the full
// comparison below.
struct LandRow {
  const char* section;
  const char *foot, *track, *wheel, *floats, *buildable;
};

const std::vector<LandRow> kLands = {
    {"Clear", "90%", "80%", "60%", "0%", "yes"},  {"Rough", "80%", "70%", "40%", "0%", "no"},
    {"Road", "100%", "100%", "100%", "0%", "yes"}, {"Water", "0%", "0%", "0%", "100%", "no"},
    {"Rock", "0%", "0%", "0%", "0%", "no"},        {"Wall", "0%", "0%", "0%", "0%", "no"},
    {"Ore", "90%", "70%", "50%", "0%", "no"},      {"Beach", "80%", "70%", "40%", "0%", "no"},
    {"River", "0%", "0%", "0%", "0%", "no"},
};

// Rate and AARate other than ".016" are given per section.
struct OrderRow {
  // rate and aaRate hold the exact expected text, ".016" included, and are "" where keys does not
  // list that key. Since text is compared, ".050" and ".05" would differ.
  const char* section;
  Lines keys;
  const char* rate;
  const char* aaRate;
};

// Return, Stop and Ambush have no keys: their headers stand alone, which the test of empty lines
// looks at separately.
const std::vector<OrderRow> kOrders = {
    {"Sleep", {"Recruitable", "Zombie", "Retaliate", "Scatter", "Rate"}, "1", ""},
    {"Harmless", {"Recruitable", "NoThreat", "Retaliate", "Rate"}, ".5", ""},
    {"Sticky", {"Recruitable", "Paralyzed", "Scatter", "Rate"}, ".016", ""},
    {"Attack", {"Rate", "AARate"}, ".016", ".016"},
    {"Move", {"Rate"}, ".016", ""},
    {"QMove", {"Rate"}, ".016", ""},
    {"Retreat", {"Recruitable", "Retaliate", "Rate"}, ".1", ""},
    {"Guard", {"Rate", "AARate"}, ".050", ".016"},
    {"Enter", {"Retaliate", "Recruitable", "Rate"}, ".016", ""},
    {"Capture", {"Retaliate", "Recruitable", "Scatter", "Rate"}, ".016", ""},
    {"Harvest", {"Retaliate", "Recruitable", "Scatter", "Rate"}, ".016", ""},
    {"Area Guard", {"Recruitable", "Rate", "AARate"}, ".080", ".032"},
    {"Return", {}, "", ""},
    {"Stop", {}, "", ""},
    {"Ambush", {}, "", ""},
    {"Hunt", {"Recruitable", "Retaliate", "Rate"}, ".016", ""},
    {"Unload", {"Recruitable", "Retaliate", "Scatter", "Rate"}, ".016", ""},
    {"Sabotage", {"Recruitable", "Rate"}, ".016", ""},
    {"Construction", {"Recruitable", "Retaliate", "Scatter"}, "", ""},
    {"Selling", {"Recruitable", "NoThreat", "Retaliate", "Scatter"}, "", ""},
    {"Repair", {"Rate"}, ".08", ""},
    {"Rescue", {"Rate"}, ".016", ""},
    {"Missile", {"Rate"}, ".1", ""},
};

// Joins the tables in the order in which the tail holds them, with Powerups between the lands and
// the orders. Weapons take positions 1 to 35, so Invisible comes 36th.
Lines TailSectionList() {
  Lines names;
  for (const auto& w : kWeapons) names.push_back(w.name);
  for (const auto& p : kProjectiles) names.push_back(p.section);
  for (const auto& w : kWarheads) names.push_back(w.section);
  for (const auto& l : kLands) names.push_back(l.section);
  names.push_back("Powerups");
  for (const auto& o : kOrders) names.push_back(o.section);
  return names;
}

// ---------------------------------------------------------------------------

struct Shape {
  // Expected numbers of each kind of line in one part; together they add up to its length.
  const char* part;
  std::span<const char* const> text;
  size_t titles, headers, keys, empties;
};

// Sorts each line into one of four kinds and counts them. The head's 27 empty lines are one after
// the title, one after [General], 8 between its nine groups and 17 before the other headers. The
// tail has 94 headers and one empty line fewer, since nothing stands before its first.
TEST(Template, LinesAreOfTheExpectedKindsAndNumbers) {
  const Shape shapes[] = {
      {"head", Head(), 1, 18, 284, 27},
      {"tail", Tail(), 0, 94, 520, 93},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.part);
    size_t titles = 0, headers = 0, keys = 0, empties = 0;
    for (size_t i = 0; i < s.text.size(); ++i) {
      // Adds the line's index to the message of a failure inside the loop.
      SCOPED_TRACE(i);
      // Stops the test here, because making a string from a null pointer is undefined.
      ASSERT_NE(s.text[i], nullptr);
      const std::string line = s.text[i];
      EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos);
      if (line.empty()) {
        ++empties;
      } else if (IsHeader(line)) {
        ++headers;
        // The first bracket or "=" after the opening one must be the closing bracket, so names
        // hold none of these. Blanks are allowed, as in "[Area Guard]".
        EXPECT_EQ(line.find_first_of("[]=", 1), line.size() - 1) << line;
      } else if (line == " RULES.INI") {
        ++titles;
      } else {
        ++keys;
        const size_t eq = line.find('=');
        // The checks after this use eq as a position, so a line without "=" ends the test.
        ASSERT_NE(eq, std::string::npos) << line;
        EXPECT_GT(eq, 0u) << line;
        // With "A=" eq is 1 and the size 2, so the test fails; a value needs at least one
        // character.
        EXPECT_LT(eq + 1, line.size()) << "empty value: " << line;
        EXPECT_EQ(line.find(' '), std::string::npos) << line;
      }
    }
    EXPECT_EQ(titles, s.titles);
    EXPECT_EQ(headers, s.headers);
    EXPECT_EQ(keys, s.keys);
    EXPECT_EQ(empties, s.empties);
  }
}

TEST(Template, BeginsAndEndsWithTheFixedLines) {
  // Five lines reach from the title to the first key, with the empty lines around [General]
  // between them.
  const Lines headStart(Head().begin(), Head().begin() + 5);
  EXPECT_EQ(headStart, (Lines{" RULES.INI", "", "[General]", "", "CrateMinimum=1"}));
  EXPECT_STREQ(Head().back(), "DestroyWalls=no");
  EXPECT_STREQ(Tail().front(), "[Colt45]");
  // The last section has a single key, so its header is the line before the last.
  EXPECT_STREQ(Tail()[TemplateTailLines - 2], "[Missile]");
  EXPECT_STREQ(Tail().back(), "Rate=.1");
}

// Compares whole lists, so an extra, lost or moved section fails even when the totals still agree.
TEST(Template, SectionsComeInOrder) {
  EXPECT_EQ(Names(HeadSections()), kHeadSections);
  EXPECT_EQ(Names(TailSections()), TailSectionList());
}

TEST(Template, WeaponSectionsFollowTheWeaponKeys) {
  ASSERT_EQ(kWeapons.size(), 35u);
  // WeaponKeys counts from 1 and the parsed sections from 0: i = 1 compares the first tail section
  // with WeaponKeys[1].
  for (int i = 1; i <= 35; ++i) EXPECT_EQ(TailSections()[i - 1].name, WeaponKeys[i]) << i;
  // Entry 36 stands for having no weapon, so the template must hold no section for it.
  EXPECT_STREQ(WeaponKeys[36], "none");
  EXPECT_EQ(Find("none"), nullptr);
}

// One empty line closes every section; the ones inside [General] are checked with its groups.
TEST(Template, EmptyLinesSeparateSections) {
  const struct {
    const char* part;
    std::span<const char* const> text;
    // Starting at the line just before [ThemeControl] takes in the empty line that closes
    // [General] and leaves out those between its groups.
    size_t firstChecked;  // the head's title and [General] are checked on their own
  } parts[] = {{"head", Head(), Find("ThemeControl")->header - 1}, {"tail", Tail(), 0}};
  for (const auto& p : parts) {
    SCOPED_TRACE(p.part);
    EXPECT_STRNE(p.text.back(), "");
    for (size_t i = p.firstChecked; i < p.text.size(); ++i) {
      const std::string line = LineAt(p.text, i);
      if (line.empty()) {
        // An empty last line would make the look at the next line run past the end.
        ASSERT_LT(i + 1, p.text.size());
        // Requiring a header right after also rules out two empty lines in a row.
        EXPECT_TRUE(IsHeader(LineAt(p.text, i + 1))) << "empty line not before a header at " << i;
      } else if (IsHeader(line) && i > 0) {
        EXPECT_STREQ(p.text[i - 1], "") << "no empty line before " << line;
      }
    }
  }
  for (const auto& o : kOrders) {
    if (!o.keys.empty()) continue;
    const Section* s = Find(o.section);
    ASSERT_NE(s, nullptr) << o.section;
    // The line after a header without keys must be the separator itself.
    EXPECT_STREQ(Tail()[s->header + 1], "") << o.section;
  }
}

// Splits [General] at its empty lines and compares the groups with the lists, so both the keys'
// order and the places of the breaks are fixed.
TEST(Template, GeneralHoldsItsNineGroups) {
  const std::vector<Lines> groups = {
      {"CrateMinimum", "CrateMaximum", "CrateRadius", "CrateRegen", "UnitCrateType",
       "WaterCrateChance", "SoloCrateMoney", "SilverCrate", "WaterCrate", "WoodCrate"},
      {"ChronoDuration", "ChronoKillCargo", "ChronoTechLevel", "GPSTechLevel", "GapRadius",
       "GapRegenInterval", "IronCurtain", "ParaTech", "ParabombTech", "RadarJamRadius",
       "SpyPlaneTech", "BadgerBombCount"},
      {"QuakeChance", "QuakeDamage", "VortexChance", "VortexDamage", "VortexRange", "VortexSpeed"},
      {"RefundPercent", "ReloadRate", "RepairPercent", "RepairRate", "RepairStep",
       "URepairPercent", "URepairStep"},
      {"TurboBoost", "APMineDamage", "AVMineDamage", "AtomDamage", "BallisticScatter",
       "BridgeStrength", "C4Delay", "Crush", "ExpSpread", "FireSupress", "HomingScatter",
       "MaxDamage", "MinDamage", "OreExplosive", "PlayerAutoCrush", "PlayerReturnFire",
       "PlayerScatter", "ProneDamage", "TreeTargeting", "Incoming"},
      {"BailCount", "BuildSpeed", "BuildupTime", "GemValue", "GoldValue", "GrowthRate",
       "OreGrows", "OreSpreads", "OreTruckRate", "SeparateAircraft", "SurvivorRate"},
      {"AllyReveal", "ConditionRed", "ConditionYellow", "DropZoneRadius", "EnemyHealth",
       "Gravity", "IdleActionFrequency", "MessageDelay", "MovieTime", "NamedCivilians",
       "SavourDelay", "ShroudRate", "SpeakDelay", "TimerWarning", "FlashLowPower"},
      {"CurleyShuffle", "BaseBias", "BaseDefenseDelay", "CloseEnough", "DamageDelay",
       "GameSpeeBias", "LZScanRadius", "MineAware", "Stray", "SubmergeDelay", "SuspendDelay",
       "SuspendPriority", "TeamDelay"},
      {"FineDiffControl", "MCVUndeploy"},
  };
  // Groups as they stand between the empty lines after "[General]" and before "[ThemeControl]".
  std::vector<Lines> found(1);
  // Index 4 is the first key, after the title, an empty line, the header and another empty line.
  // The bound leaves out the empty line before [ThemeControl], which would add an empty tenth
  // group.
  for (size_t i = 4; i + 1 < Find("ThemeControl")->header; ++i) {
    const std::string line = LineAt(Head(), i);
    if (line.empty()) {
      // Two empty lines in a row would give an empty group and fail the comparison.
      found.emplace_back();
    } else {
      found.back().push_back(line.substr(0, line.find('=')));
    }
  }
  EXPECT_EQ(found, groups);
}

// Compares just the keys and their order for three sets: the lists here, the projectiles and the
// weapons. Values are left to the tests that follow.
TEST(Template, KeysFollowTheirListsInOrder) {
  const std::vector<KeyList> lists = {
      {"MultiplayerDefaults",
       {"Money", "MaxMoney", "ShadowGrow", "Bases", "OreGrows", "Crates", "AIPlayers",
        "CaptureTheFlag"}},
      {"Recharge",
       {"Chrono", "GPS", "IronCurtain", "Nuke", "ParaBomb", "Paratrooper", "Saboteur", "Sonar",
        "SpyPlane"}},
      {"AI",
       {"AttackInterval", "AttackDelay", "PatrolScan", "CreditReserve", "PathDelay",
        "OreNearScan", "OreFarScan", "AutocreateTime", "InfantryReserve", "InfantryBaseMult",
        "PowerSurplus", "BaseSizeAdd", "RefineryRatio", "RefineryLimit", "BarracksRatio",
        "BarracksLimit", "WarRatio", "WarLimit", "DefenseRatio", "DefenseLimit", "AARatio",
        "AALimit", "TeslaRatio", "TeslaLimit", "HelipadRatio", "HelipadLimit", "AirstripRatio",
        "AirstripLimit", "CompEasyBonus", "Paranoid", "PowerEmergency"}},
      {"IQ",
       {"MaxIQLevels", "SuperWeapons", "Production", "GuardArea", "RepairSell", "AutoCrush",
        "Scatter", "ContentScan", "Aircraft", "Harvester", "SellBack"}},
  };
  for (const auto& l : lists) {
    const Section* s = Find(l.section);
    ASSERT_NE(s, nullptr) << l.section;
    EXPECT_EQ(s->keys, l.keys) << l.section;
  }
  for (const auto& p : kProjectiles) {
    const Section* s = Find(p.section);
    ASSERT_NE(s, nullptr) << p.section;
    EXPECT_EQ(s->keys, p.keys) << p.section;
  }
  for (const auto& w : kWeapons) {
    const Section* s = Find(w.name);
    ASSERT_NE(s, nullptr) << w.name;
    // Six keys open each weapon section and the row's own follow, so 120mm ends with Report, Anim
    // and Burst.
    Lines keys = {"Damage", "ROF", "Range", "Projectile", "Speed", "Warhead"};
    keys.insert(keys.end(), w.extraKeys.begin(), w.extraKeys.end());
    EXPECT_EQ(s->keys, keys) << w.name;
  }
}

// Checks each weapon's references twice: against its row, and against the known projectile and
// warhead sections, so that a typing error made in both row and template still fails.
TEST(Template, WeaponsNameTheirProjectilesAndWarheads) {
  std::set<std::string> projectiles, warheads;
  for (const auto& p : kProjectiles) projectiles.insert(p.section);
  for (const auto& w : kWarheads) warheads.insert(w.section);
  std::set<std::string> namedProjectiles;
  for (const auto& w : kWeapons) {
    const Section* s = Find(w.name);
    ASSERT_NE(s, nullptr) << w.name;
    // at() throws when the key is absent, which GoogleTest reports as a failure of this test.
    const std::string projectile = s->values.at("Projectile");
    const std::string warhead = s->values.at("Warhead");
    EXPECT_EQ(projectile, w.projectile) << w.name;
    EXPECT_EQ(warhead, w.warhead) << w.name;
    EXPECT_TRUE(projectiles.count(projectile)) << w.name << " names " << projectile;
    EXPECT_TRUE(warheads.count(warhead)) << w.name << " names " << warhead;
    namedProjectiles.insert(projectile);
    // The extra keys: flags read "yes", bursts "2", sounds and animations are asset names.
    for (const auto& key : w.extraKeys) {
      const std::string value = s->values.at(key);
      if (key == "Burst") {
        EXPECT_EQ(value, "2") << w.name;
      } else if (key == "Report" || key == "Anim") {
        EXPECT_TRUE(IsUpperName(value)) << w.name << " " << key << "=" << value;
      } else {
        EXPECT_EQ(value, "yes") << w.name << " " << key;
      }
    }
  }
  // 18 projectile sections less the three named below leaves 15, so the other sections are each
  // used by some weapon.
  EXPECT_EQ(namedProjectiles.size(), 15u);
  for (const char* unnamed : {"GPSSatellite", "NukeUp", "NukeDown"})
    EXPECT_FALSE(namedProjectiles.count(unnamed)) << unnamed;
}

// Gathers the section names of the infantry, vehicle and building tables and requires the template
// to use none of them, nor one of its own names or keys twice.
TEST(Template, NamesAreUniqueAndApartFromGeneratedSections) {
  std::set<std::string> generated;
  // Names are compared with their brackets: infantry and vehicle entries go in as they stand,
  // while building codes get brackets added.
  for (int i = 1; i <= InfantryCount; ++i) generated.insert(InfantrySections[i]);
  for (int i = 1; i <= VehicleCount; ++i) generated.insert(VehicleSections[i]);
  for (int i = 1; i <= BuildingCount; ++i) {
    generated.insert(std::string("[") + BuildingCodes[i] + "]");
  }
  // Shared by head and tail, so a name that stands once in each is caught too.
  std::set<std::string> seen;
  for (const auto* list : {&HeadSections(), &TailSections()}) {
    for (const auto& s : *list) {
      // insert reports false in second when the name was there already.
      EXPECT_TRUE(seen.insert(s.name).second) << "section twice: " << s.name;
      EXPECT_FALSE(generated.count("[" + s.name + "]")) << "generated name: " << s.name;
      // A set drops repeats, so it is smaller than the list when a key occurs twice.
      // Section::values would hide this by keeping the last value.
      const std::set<std::string> keys(s.keys.begin(), s.keys.end());
      EXPECT_EQ(keys.size(), s.keys.size()) << "key twice in " << s.name;
    }
  }
}

// Values quoted one by one, each looked up in its own section.
TEST(Template, QuotedValuesStandInTheirSections) {
  const std::vector<std::pair<const char*, const char*>> quoted = {
      {"General", "CrateMaximum=255"},        {"General", "CrateRadius=3.0"},
      {"General", "UnitCrateType=none"},      {"General", "WaterCrateChance=20%"},
      {"General", "SilverCrate=HealBase"},    {"General", "WaterCrate=Money"},
      {"General", "WoodCrate=Money"},         {"General", "ChronoKillCargo=yes"},
      {"General", "GapRegenInterval=.1"},     {"General", "IronCurtain=.75"},
      {"General", "QuakeChance=20%"},         {"General", "QuakeDamage=33%"},
      {"General", "VortexChance=20%"},        {"General", "RefundPercent=50%"},
      {"General", "RepairPercent=20%"},       {"General", "URepairPercent=20%"},
      {"General", "FireSupress=1"},           {"General", "ProneDamage=50%"},
      {"General", "ConditionRed=25%"},        {"General", "ConditionYellow=50%"},
      {"General", "GameSpeeBias=1"},          {"MultiplayerDefaults", "Money=10000"},
      {"MultiplayerDefaults", "MaxMoney=50000"}, {"AI", "PowerEmergency=75%"},
      {"Heal", "Damage=-50"},                 {"Invisible", "Image=none"},
      {"Ack", "Image=none"},                  {"Ack", "AA=true"},
      {"Ack", "AG=false"},                    {"8Inch", "Supress=yes"},
  };
  for (const auto& [section, line] : quoted) {
    // Looking in one section matters because a key can occur in several, as Money does in
    // [MultiplayerDefaults] and [Powerups].
    const Section* s = Find(section);
    ASSERT_NE(s, nullptr) << section;
    // The whole line has to match, key and value, but its place in the section is free.
    EXPECT_NE(std::find(s->lines.begin(), s->lines.end(), line), s->lines.end())
        << section << ": " << line;
  }
  for (const auto& w : kWarheads) {
    const Section* s = Find(w.section);
    ASSERT_NE(s, nullptr) << w.section;
    EXPECT_EQ(s->keys, w.keys) << w.section;
    EXPECT_EQ(s->values.at("Verses"), w.verses) << w.section;
  }
}

// Checks the forms of values across sections, without fixing the values themselves.
TEST(Template, SwitchWordsAndAssetNamesHaveTheirForms) {
  // "true" and "false" belong to [Ack] alone; elsewhere switches read yes or no.
  for (const auto* list : {&HeadSections(), &TailSections()}) {
    for (const auto& s : *list) {
      for (const auto& [key, value] : s.values) {
        if (s.name == "Ack") continue;
        EXPECT_TRUE(value != "true" && value != "false") << s.name << " " << key;
      }
    }
  }
  for (const auto& p : kProjectiles) {
    const Section* s = Find(p.section);
    ASSERT_NE(s, nullptr) << p.section;
    if (s->name == "Ack") continue;
    // Both keys are optional, so a section without them passes; the key lists already fix which
    // sections have them.
    for (const char* flag : {"AA", "AG"}) {
      if (s->values.count(flag)) {
        EXPECT_TRUE(s->values.at(flag) == "yes" || s->values.at(flag) == "no") << p.section;
      }
    }
    // Invisible is left out because its Image is "none", which has no upper-case letter. Ack has
    // the same value and was skipped above.
    if (s->values.count("Image") && s->name != "Invisible") {
      EXPECT_TRUE(IsUpperName(s->values.at("Image"))) << p.section;
    }
  }
}

// Sections whose every line is given, compared whole.
TEST(Template, FullyGivenSectionsMatchLineForLine) {
  // Starts with the sections written out in full; countries, lands and orders are then built from
  // their tables and added, and one loop at the end compares them all.
  std::vector<std::pair<std::string, Lines>> full = {
      {"ThemeControl",
       {"BIGF226M=1,Soviet", "CRUS226M=1,Allies", "FAC1226M=1,Soviet", "HELL226M=1",
        "FAC2226M=2,Soviet", "RUN1226M=2,Soviet", "TREN226M=3,Soviet", "WORK226M=3,Allies",
        "AWAIT=4", "DENSE_R=5,Soviet", "FOGGER1A=5,Allies", "MUD1A=6", "RADIO2=7,Soviet",
        "ROLLOUT=7,Allies", "SNAKE=8", "TERMINAT=9,Soviet", "TWIN=9,Allies", "VECTOR1A=10",
        "SMSH226M=11"}},
      {"Maximums",
       {"Players=8", "Aircraft=100", "Anim=100", "Building=500", "Bullet=50", "Factory=32",
        "Infantry=500", "Overlay=1", "Projectile=20", "Smudge=1", "Team=60", "TeamType=60",
        "Template=1", "Terrain=500", "TrigType=80", "Trigger=200", "Unit=500", "Vessel=100",
        "Warhead=10", "Weapon=55"}},
      {"Powerups",
       {"Armor=10,ARMOR,2.0", "Cloak=0,STEALTH2", "Darkness=1,EMPULSE", "Explosion=5,NONE,500",
        "Firepower=10,FPOWER,2.0", "HealBase=1,INVUN", "ICBM=1,MISSILE2",
        "Money=50,DOLLAR,2000", "Napalm=5,NONE,600", "ParaBomb=3,PARABOX", "Reveal=1,EARTH",
        "Sonar=3,SONARBOX", "Speed=10,SPEED,1.7", "Squad=20,NONE", "Unit=20,NONE",
        "Invulnerability=3,INVULBOX,1.0", "TimeQuake=3,TQUAKE"}},
      {"Easy",
       {"Firepower=1.2", "Groundspeed=1.2", "Airspeed=1.2", "BuildTime=.8", "Armor=1.2",
        "ROF=.8", "Cost=.8", "RepairDelay=.001", "BuildDelay=.001", "DestroyWalls=yes",
        "ContentScan=yes"}},
      {"Normal",
       {"Firepower=1.0", "Groundspeed=1.0", "Airspeed=1.0", "BuildTime=1", "Armor=1.0",
        "ROF=1.0", "Cost=1.0", "RepairDelay=.02", "BuildDelay=.03", "BuildSlowdown=yes",
        "DestroyWalls=yes", "ContentScan=yes"}},
      {"Difficult",
       {"Firepower=.8", "Groundspeed=.8", "Airspeed=.8", "BuildTime=1.0", "Armor=.8",
        "ROF=1.2", "Cost=1.0", "RepairDelay=.05", "BuildDelay=.1", "BuildSlowdown=yes",
        "DestroyWalls=no"}},
  };
  // Countries: all "1.0" but one modifier each.
  const std::map<std::string, std::string> modifier = {
      {"England", "Armor=1.1"},       {"Germany", "Firepower=1.1"}, {"France", "ROF=1.1"},
      {"Ukraine", "Groundspeed=1.1"}, {"USSR", "Cost=0.9"}};
  for (const auto& country : kCountries) {
    const auto m = modifier.find(country);
    Lines lines;
    for (const std::string key :
         {"Firepower", "Groundspeed", "Airspeed", "Armor", "ROF", "Cost", "BuildTime"}) {
      // The "=" makes the whole key match and not just its beginning. For England, Armor gives
      // "Armor=1.1" and the other six keys give 1.0.
      const bool modified = m != modifier.end() && m->second.starts_with(key + "=");
      lines.push_back(modified ? m->second : key + "=1.0");
    }
    full.emplace_back(country, lines);
  }
  for (const auto& l : kLands) {
    // The row for Clear becomes Foot=90%, Track=80%, Wheel=60%, Float=0% and Buildable=yes.
    full.push_back({l.section,
                    {std::string("Foot=") + l.foot, std::string("Track=") + l.track,
                     std::string("Wheel=") + l.wheel, std::string("Float=") + l.floats,
                     std::string("Buildable=") + l.buildable}});
  }
  // Orders: the refusing switches read "no", the passive ones "yes".
  for (const auto& o : kOrders) {
    Lines lines;
    for (const auto& key : o.keys) {
      std::string value;
      if (key == "Recruitable" || key == "Retaliate" || key == "Scatter") {
        value = "no";
      } else if (key == "Zombie" || key == "NoThreat" || key == "Paralyzed") {
        value = "yes";
      } else {
        // The keys left over are Rate and AARate: Guard gives "Rate=.050" and "AARate=.016".
        value = key == "Rate" ? o.rate : o.aaRate;
      }
      lines.push_back(key + "=" + value);
    }
    // Orders without keys are added with an empty list, so a line turning up in one of them fails.
    full.emplace_back(o.section, lines);
  }
  for (const auto& [name, lines] : full) {
    const Section* s = Find(name);
    ASSERT_NE(s, nullptr) << name;
    // Text and order both count: "BuildTime=1" in Normal and "BuildTime=1.0" in Difficult are
    // different lines here, though the numbers are equal.
    EXPECT_EQ(s->lines, lines) << name;
  }
}

}  // namespace
