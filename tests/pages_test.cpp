// The three property pages, driven pass by pass with the scripted platform.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/screens.h"
#include "platform/platform.h"
#include "platform/scripted/scripted_platform.h"
#include "rules/tables.h"
#include "screen/font.h"
#include "screen/frames.h"
#include "screen/press_pacing.h"
#include "support/editor_run.h"
#include "support/forwarding_platform.h"
#include "support/screen_text.h"

namespace {

// The scripted platform with the button held by the test and every wait logged.
class Probe final : public ForwardingBackend {
 public:
  // The base is built before inner, so at this point it may keep the reference but must not use
  // the object.
  Probe() : ForwardingBackend(inner) {}
  ScriptedPlatform inner;
  bool button = false;
  uint32_t presses = 0;  // each pass with the button held is a press of its own
  // Called before the wait is passed on, so what it reads is the state at the moment the wait
  // begins.
  std::function<void()> onPageWait;  // called at every 100 ms wait
  int pageWaits = 0;

  bool ButtonDown() override { return button; }
  uint32_t ButtonPresses() override { return presses; }
  void DelayMs(uint16_t ms) override {
    // The page code's pause after a press is recognised by its length of 100 ms. Waits of other
    // lengths go uncounted, and all of them are passed on so that the scripted clock still moves.
    if (ms == 100) {
      ++pageWaits;
      if (onPageWait) onPageWait();
    }
    inner.DelayMs(ms);
  }
};

using Page = void (*)(ScreenState&, uint8_t);

// A field of one working record, read and written as a 16-bit value.
struct Field {
  std::function<int16_t()> get;
  std::function<void(int16_t)> set;
};
// The lambdas name the global table directly and capture nothing, so a Field sees the current
// record even after RestoreDefaults. On writing, the value is cut to the field's own type.
#define FIELD_OF(table, i, name)                                                   \
  Field {                                                                          \
    [] { return static_cast<int16_t>(table[i].name); },                            \
        [](int16_t v) { table[i].name = static_cast<decltype(table[i].name)>(v); } \
  }
// Records 1, 2 and 10 are the ones IndexOf returns, so a Press on a page changes the record that
// these fields read.
#define INF(name) FIELD_OF(InfantryTable, 1, name)
#define VEH(name) FIELD_OF(VehicleTable, 2, name)
#define BLD(name) FIELD_OF(BuildingTable, 10, name)
// Lets the selection be tracked like a record field, which the Back cases of the overlap test
// need.
const Field Selected{[] { return Screens.SelectedItem; }, [](int16_t v) { Screens.SelectedItem = v; }};

// A page that is neither infantry nor vehicle counts as the building page.
uint8_t IndexOf(Page page) { return page == InfantryPage ? 1 : page == VehiclePage ? 2 : 10; }
int16_t MenuOf(Page page) { return page == InfantryPage ? 1 : page == VehiclePage ? 2 : 3; }

// The three working tables as one byte image, to see what else a press changed.
std::vector<uint8_t> Tables() {
  // The result is a copy, so it stays as a snapshot while the tables change. A vector from before
  // a press can be compared with one taken after it.
  std::vector<uint8_t> bytes;
  for (auto block : {std::span<uint8_t>(InfantryBlock()), std::span<uint8_t>(VehicleBlock()),
                     std::span<uint8_t>(BuildingBlock())})
    bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

// Scan codes of typed keys: digits, '-' and '\n' for Enter, each but the last followed by
// its release (the prompt ends on the last key).
void Type(ScriptedPlatform& platform, std::string_view keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    char key = keys[i];
    // The digits 1 to 9 have codes 2 to 10, so '5' gives 6. Zero is handled apart because the
    // formula would turn it into 1, the code of Esc. Other characters have no mapping and must not
    // be passed.
    uint8_t code = key == '-' ? 12 : key == '\n' ? 28 : key == '0' ? 11 : key - '0' + 1;
    ScriptInput press, release;
    press.scanCode = code;
    // A release is the press code with the high bit set: Enter is 28 down and 156 up.
    release.scanCode = static_cast<uint8_t>(code | 0x80);
    platform.Add(press);
    // A release after the last key would remain in the script once the prompt has ended, and the
    // checks for leftover keys would then fail.
    if (i + 1 < keys.size()) platform.Add(release);
  }
}

class PagesTest : public ::testing::Test {
 protected:
  // Frames and font are made once for the suite and reused by its tests. They need a backend while
  // they are made, so a static Probe stands in and is unhooked again before the first test
  // installs its own.
  static void SetUpTestSuite() {
    static Probe bootstrap;
    SetPlatformBackend(&bootstrap);
    AllocateFrames();
    CutFont();
    SetPlatformBackend(nullptr);
  }

  void SetUp() override {
    SetPlatformBackend(&probe);
    // Screens are kept because the prompt test looks back at the first one shown during a press.
    probe.inner.keepScreens = true;
    probe.inner.KeyWaiting();  // starts frame 0 before any key is scripted
    // A picture of zeros means that colour found in the back buffer was drawn by the page.
    std::memset(PictureBuffer, 0, FrameSize);
    RestoreDefaults();
    Screens.VehicleListPage = 0;
    Screens.BuildingListPage = 0;
    // The press state is a global that outlives a test, while each new Probe counts its presses
    // from 0. Clearing it keeps a count from the last test from being compared with the new one.
    Screens.press = {};
  }
  // The probe is a member of the fixture, so the pointer to it must be withdrawn before it is
  // destroyed.
  void TearDown() override { SetPlatformBackend(nullptr); }

  // One pass of a page as the list routine makes it, with the editor state around it.
  void Pass(Page page, uint8_t index, int x, int y, bool button = false) {
    Screens.MenuState = MenuOf(page);
    Screens.SelectedItem = index;
    MouseX = static_cast<uint16_t>(x);
    MouseY = static_cast<uint16_t>(y);
    probe.button = button;
    // Adds 1 for a pass with the button down and 0 otherwise, so two presses in a row are not
    // taken for one held button.
    probe.presses += button;
    std::memcpy(BackBuffer, PictureBuffer, FrameSize);
    page(Screens, index);
    // The button goes up right after the page returns, so later reads in the test don't see it
    // held.
    probe.button = false;
  }
  void Press(Page page, int x, int y) { Pass(page, IndexOf(page), x, y, true); }

  bool Shows(int x, int y, uint8_t colour, std::string_view text) {
    return ShowsText(BackBuffer, x, y, colour, text);
  }

  Probe probe;
};

// ---------------------------------------------------------------------------------------

struct StepCase {
  const char* name;
  Page page;
  Field field;
  int x, y;
  // For {9, 10, -1} the field starts at 9, the first press must give 10 and the second -1.
  std::vector<int16_t> values;  // the start value, then the value after each press
};

TEST_F(PagesTest, EachPressStepsItsOwnFieldAndNothingElse) {
  // The cycles differ by field. Infantry ammo goes 10, -1, 1 and so skips 0, while vehicle ammo
  // runs on to 15 before it turns to -1. Armour returns from 5 to 1, so 0 appears as a start value
  // but is not reached again. A switch holding 7 counts as on and goes to 0, and an owner outside
  // its range goes to 0 as well.
  const StepCase cases[] = {
      // infantry
      {"ammo 10 unlimited 1", InfantryPage, INF(Ammo), 180, 42, {9, 10, -1, 1, 2}},
      {"armour cycle from 0", InfantryPage, INF(Armor), 180, 51, {0, 1, 2, 3, 4, 5, 1}},
      {"cloakable", InfantryPage, INF(Cloakable), 180, 62, {0, 1, 0}},
      {"cloakable from 7", InfantryPage, INF(Cloakable), 180, 62, {7, 0}},
      {"funeral", InfantryPage, INF(Explodes), 180, 81, {1, 0}},
      {"invisible", InfantryPage, INF(Invisible), 180, 99, {0, 1}},
      {"owner cycle", InfantryPage, INF(Owner), 180, 107, {0, 1, 2, 0}},
      {"owner from 3", InfantryPage, INF(Owner), 180, 107, {3, 0}},
      {"owner from 255", InfantryPage, INF(Owner), 180, 107, {255, 0}},
      {"reload", InfantryPage, INF(Reload), 180, 126, {9, 10, 0}},
      {"weapon 1", InfantryPage, INF(Primary), 180, 135, {35, 36, 0, 1}},
      {"weapon 2", InfantryPage, INF(Secondary), 180, 144, {36, 0}},
      {"required", InfantryPage, INF(Prerequisite1), 180, 153, {31, 32, 0}},
      {"required 40", InfantryPage, INF(Prerequisite1), 180, 153, {40, 0}},
      {"second required", InfantryPage, INF(Prerequisite2), 180, 161, {32, 0, 1}},
      {"sight", InfantryPage, INF(Sight), 260, 42, {9, 10, 0}},
      {"techlevel -1", InfantryPage, INF(TechLevel), 260, 60, {-1, 0}},
      {"techlevel 13", InfantryPage, INF(TechLevel), 260, 60, {12, 13, 0}},
      {"sensors", InfantryPage, INF(Sensors), 260, 68, {0, 1}},
      {"multiplay", InfantryPage, INF(DoubleOwned), 260, 77, {0, 1}},
      {"plasticbomb", InfantryPage, INF(C4), 260, 86, {0, 1}},
      {"panic", InfantryPage, INF(FraidyCat), 260, 95, {0, 1}},
      {"infiltrate", InfantryPage, INF(Infiltrate), 260, 104, {0, 1}},
      {"dog logic", InfantryPage, INF(IsCanine), 260, 113, {1, 0}},
      {"right press box from 215", InfantryPage, INF(TechLevel), 215, 57, {0, 1}},
      {"right press box to 321", InfantryPage, INF(TechLevel), 321, 57, {0, 1}},
      // vehicles
      {"vehicle ammo 15", VehiclePage, VEH(Ammo), 180, 42, {15, -1, 1}},
      {"vehicle armour", VehiclePage, VEH(Armor), 180, 51, {4, 5, 1}},
      {"vehicle cloakable", VehiclePage, VEH(Cloakable), 180, 62, {0, 1}},
      {"vehicle funeral", VehiclePage, VEH(Explodes), 180, 81, {0, 1}},
      {"vehicle invisible", VehiclePage, VEH(Invisible), 180, 99, {0, 1}},
      {"vehicle owner", VehiclePage, VEH(Owner), 180, 107, {1, 2, 0}},
      {"vehicle reload", VehiclePage, VEH(Reload), 180, 126, {0, 1}},
      {"vehicle weapon 1", VehiclePage, VEH(Primary), 180, 135, {15, 16}},
      {"vehicle weapon 2", VehiclePage, VEH(Secondary), 180, 144, {36, 0}},
      {"vehicle required", VehiclePage, VEH(Prerequisite1), 180, 153, {5, 6}},
      {"vehicle second required", VehiclePage, VEH(Prerequisite2), 180, 161, {32, 0}},
      {"vehicle sight", VehiclePage, VEH(Sight), 260, 42, {10, 0}},
      {"vehicle techlevel", VehiclePage, VEH(TechLevel), 260, 60, {13, 0}},
      {"vehicle sensors", VehiclePage, VEH(Sensors), 260, 68, {0, 1}},
      {"vehicle multiplay", VehiclePage, VEH(DoubleOwned), 260, 77, {0, 1}},
      {"passengers", VehiclePage, VEH(Passengers), 260, 90, {8, 9, 10, 0, 1}},
      // buildings
      {"building ammo", BuildingPage, BLD(Ammo), 180, 42, {10, -1, 1}},
      {"building armour", BuildingPage, BLD(Armor), 180, 51, {5, 1}},
      {"building funeral", BuildingPage, BLD(Explodes), 180, 72, {1, 0}},
      {"building owner", BuildingPage, BLD(Owner), 180, 81, {2, 0, 1}},
      {"capturable", BuildingPage, BLD(Capturable), 180, 99, {1, 0}},
      {"repairable", BuildingPage, BLD(Repairable), 180, 117, {1, 0}},
      {"building weapon 1", BuildingPage, BLD(Primary), 180, 135, {36, 0}},
      {"building weapon 2", BuildingPage, BLD(Secondary), 180, 144, {0, 1}},
      {"building required", BuildingPage, BLD(Prerequisite1), 180, 153, {32, 0}},
      {"building second required", BuildingPage, BLD(Prerequisite2), 180, 161, {0, 1}},
      {"building sight", BuildingPage, BLD(Sight), 260, 42, {8, 9}},
      {"building techlevel", BuildingPage, BLD(TechLevel), 260, 60, {-1, 0}},
      {"building sensors", BuildingPage, BLD(Sensors), 260, 68, {1, 0}},
      {"place in base", BuildingPage, BLD(BaseNormal), 260, 77, {1, 0}},
      {"distance 8", BuildingPage, BLD(Adjacent), 260, 87, {8, 9}},
      {"distance 15", BuildingPage, BLD(Adjacent), 260, 87, {14, 15, 0}},
      {"attached bib", BuildingPage, BLD(Bib), 260, 95, {1, 0}},
      {"waterbound", BuildingPage, BLD(WaterBound), 260, 105, {0, 1}},
      {"no power down", BuildingPage, BLD(Powered), 260, 115, {1, 0}},
      {"unsellable", BuildingPage, BLD(Unsellable), 260, 124, {0, 1}},
      {"crewed", BuildingPage, BLD(Crewed), 260, 133, {1, 0}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreDefaults();
    c.field.set(c.values[0]);
    for (size_t i = 1; i < c.values.size(); ++i) {
      std::vector<uint8_t> before = Tables();
      int waits = probe.pageWaits;
      Press(c.page, c.x, c.y);
      EXPECT_EQ(c.field.get(), c.values[i]) << "press " << i;
      // One press costs a single 100 ms wait, which also shows that one row acted and not two.
      EXPECT_EQ(probe.pageWaits, waits + 1);
      // The old value is put back for a moment so that the full table image can be compared with
      // the one from before the press. Any remaining difference is a second field. The new value
      // then returns, and the next press steps on from it.
      c.field.set(c.values[i - 1]);
      EXPECT_EQ(Tables(), before) << "another field changed on press " << i;
      c.field.set(c.values[i]);
    }
    EXPECT_EQ(Screens.SelectedItem, IndexOf(c.page));
  }
}

TEST_F(PagesTest, NoPressWithoutTheButtonOrOutsideTheBoxes) {
  std::vector<uint8_t> before = Tables();
  for (Page page : {InfantryPage, VehiclePage, BuildingPage}) {
    Pass(page, IndexOf(page), 180, 42, false);  // over Ammo, button up
    // The edges themselves are outside: 137 and 220 do nothing here. In the right column 214 and
    // 322 are outside, while the step cases show that 215 and 321 still act.
    Press(page, 137, 144);                     // left edge of the left column
    Press(page, 220, 144);                     // right edge of the left column
    Press(page, 214, 57);                      // left edge of the right press box
    Press(page, 322, 57);                      // right edge of the right press box
    Press(page, 180, 46);                      // between Ammo and Armor
  }
  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(probe.pageWaits, 0);
}

// ---------------------------------------------------------------------------------------

struct PromptCase {
  const char* name;
  Page page;
  Field field;
  int x, y;
  const char* prompt;
  // The number of places in the entry, drawn as underscores. Filling them ends the prompt without
  // Enter.
  int digits;
  const char* keys;
  int16_t stored;
};

// The prompt rows end by Enter as well as by a full entry; either way only their own
// field changes, whatever the pointer position the prompt leaves behind.
TEST_F(PagesTest, PromptRowsAskWithTheirTextAndStoreWhatComesBack) {
  // The keys show how entry is limited. Infantry price takes a minus, so "-999" fills its four
  // places and ends the prompt. Vehicle price refuses it, so the same keys leave three digits and
  // need Enter. Enter on an empty entry stores 0.
  const PromptCase cases[] = {
      {"price", InfantryPage, INF(Cost), 180, 72, "Enter Price: (-999..9999)", 4, "-999", -999},
      {"guard range", InfantryPage, INF(GuardRange), 180, 91, "Guard-Range: (0..99)", 2, "-9\n", 9},
      {"damage", InfantryPage, INF(Points), 180, 116, "Does damage: (0..999)", 3, "12\n", 12},
      {"hit points", InfantryPage, INF(Strength), 260, 50, "Hit Points: (0..9999)", 4, "1234", 1234},
      {"speed", InfantryPage, INF(Speed), 260, 122, "Speed: (0..99)", 2, "\n", 0},
      {"vehicle price", VehiclePage, VEH(Cost), 180, 72, "Enter Price: (0..9999)", 4, "-999\n", 999},
      {"vehicle price by Enter", VehiclePage, VEH(Cost), 180, 72, "Enter Price: (0..9999)", 4, "900\n", 900},
      {"vehicle guard range", VehiclePage, VEH(GuardRange), 180, 91, "Guard-Range: (0..99)", 2, "5\n", 5},
      {"vehicle damage", VehiclePage, VEH(Points), 180, 116, "Does damage: (0..999)", 3, "999", 999},
      {"vehicle hit points", VehiclePage, VEH(Strength), 260, 50, "Hit Points: (0..9999)", 4, "7\n", 7},
      {"vehicle speed", VehiclePage, VEH(Speed), 260, 99, "Speed: (0..99)", 2, "99", 99},
      {"building price", BuildingPage, BLD(Cost), 180, 62, "Enter Price: (0..9999)", 4, "25\n", 25},
      {"building damage", BuildingPage, BLD(Points), 180, 89, "Does damage: (0..999)", 3, "-1\n", 1},
      {"power", BuildingPage, BLD(Power), 180, 109, "Does damage: (-999..999)", 4, "-200", -200},
      {"ore storage", BuildingPage, BLD(Storage), 180, 127, "Does damage: (0..9999)", 4, "9999", 9999},
      {"building hit points", BuildingPage, BLD(Strength), 260, 50, "Hit Points: (0..9999)", 4, "\n", 0},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreDefaults();
    // Counted before the press, so this is the index of the first screen the prompt shows, with
    // nothing typed yet.
    size_t firstScreen = probe.inner.Screens().size();
    // The keys go into the script before the press, because Press does not return until the prompt
    // has finished.
    Type(probe.inner, c.keys);
    std::vector<uint8_t> before = Tables();
    int16_t old = c.field.get();
    Press(c.page, c.x, c.y);
    // The wait throws once the script has run out, so the exception proves that the prompt
    // consumed each scripted key.
    EXPECT_THROW(probe.inner.WaitRetrace(), ScriptExhausted) << "keys left over";
    EXPECT_EQ(c.field.get(), c.stored);
    EXPECT_EQ(Screens.SelectedItem, IndexOf(c.page));
    // With the old value back in the prompted field, a difference in the image belongs to some
    // other field.
    c.field.set(old);
    EXPECT_EQ(Tables(), before) << "another field changed";
    ASSERT_GT(probe.inner.Screens().size(), firstScreen);
    const uint8_t* shown = probe.inner.Screens()[firstScreen].pixels.data();
    int length = static_cast<int>(std::strlen(c.prompt));
    // Text is centred on column 155 at 4 pixels a character. "Speed: (0..99)" has 14 characters
    // and starts at 155 - 28 = 127, and four underscores start at 147.
    EXPECT_TRUE(ShowsText(shown, 155 - 2 * length, 50, 31, c.prompt));
    EXPECT_TRUE(ShowsText(shown, 155 - 2 * c.digits, 65, 31, std::string(c.digits, '_')));
    // Beneath the prompt the page is drawn again, with nothing lit.
    EXPECT_TRUE(ShowsText(shown, 145, 144, 31, "Weapon 2:"));
    // The pointer was over the row when it was pressed, yet no pixel of the highlight colour may
    // remain under the prompt.
    EXPECT_EQ(CountColour(shown, 0, 0, ScreenWidth - 1, ScreenHeight - 1, 62), 0);
  }
}

// ---------------------------------------------------------------------------------------

struct Change {
  Field field;
  int16_t from, to;  // SelectedItem starts as the page's index whatever `from` says
};

struct OverlapCase {
  const char* name;
  Page page;
  int x, y;
  const char* keys;
  std::vector<Change> changes;              // in the order they must happen
  // One character per change, in the order of changes: '1' if it is already made when the wait
  // starts. "10" means the first is done and the second is not.
  std::vector<const char*> appliedAtWaits;  // per 100 ms wait: which changes are already made
};

TEST_F(PagesTest, OverlappingBoxesActOnEveryRowInTableOrder) {
  // Stepping and prompt rows wait before they change their field, so the first wait of "ammo then
  // sight" sees "00" and the second "10". Back has no wait of its own: where it comes first the
  // single wait sees "10", and on the building page, where it comes second, "00".
  const OverlapCase cases[] = {
      {"ammo then sight", InfantryPage, 217, 40, "",
       {{INF(Ammo), 0, 1}, {INF(Sight), 5, 6}}, {"00", "10"}},
      {"invisible then panic", InfantryPage, 217, 97, "",
       {{INF(Invisible), 0, 1}, {INF(FraidyCat), 0, 1}}, {"00", "10"}},
      {"reload then speed prompt", InfantryPage, 217, 124, "7\n",
       {{INF(Reload), 0, 1}, {INF(Speed), 4, 7}}, {"00", "10"}},
      {"back then second required", InfantryPage, 140, 163, "",
       {{Selected, 1, 0}, {INF(Prerequisite2), 0, 1}}, {"10"}},
      {"vehicle invisible then speed prompt", VehiclePage, 217, 100, "5\n",
       {{VEH(Invisible), 0, 1}, {VEH(Speed), 9, 5}}, {"00", "10"}},
      {"vehicle back then second required", VehiclePage, 140, 163, "",
       {{Selected, 2, 0}, {VEH(Prerequisite2), 0, 1}}, {"10"}},
      {"building weapon 1 then crewed", BuildingPage, 217, 133, "",
       {{BLD(Primary), 0, 1}, {BLD(Crewed), 1, 0}}, {"00", "10"}},
      {"building second required then back", BuildingPage, 140, 163, "",
       {{BLD(Prerequisite2), 0, 1}, {Selected, 10, 0}}, {"00"}},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreDefaults();
    // Fields are set by hand because the defaults need not match the from values. For Selected
    // this is overwritten by Pass, which sets the same index.
    for (const Change& change : c.changes) change.field.set(change.from);
    Type(probe.inner, c.keys);
    std::vector<std::string> applied;
    // The callback refers to applied and c of this loop turn, so it has to be removed after the
    // press, before they go out of scope.
    probe.onPageWait = [&] {
      std::string made;
      for (const Change& change : c.changes) made += change.field.get() == change.to ? '1' : '0';
      applied.push_back(made);
    };
    uint64_t start = probe.inner.nowMicros;
    Press(c.page, c.x, c.y);
    probe.onPageWait = nullptr;
    if (*c.keys) {
      EXPECT_THROW(probe.inner.WaitRetrace(), ScriptExhausted) << "keys left over";
    }
    for (const Change& change : c.changes) EXPECT_EQ(change.field.get(), change.to);
    EXPECT_EQ(applied, std::vector<std::string>(c.appliedAtWaits.begin(), c.appliedAtWaits.end()));
    // The scripted clock must have moved by at least 100000 microseconds per wait. More is
    // allowed, since a prompt takes time as well.
    EXPECT_GE(probe.inner.nowMicros - start, 100000u * c.appliedAtWaits.size());
  }
}

// Where a prompt row's box overlaps a later row's, the button held through the prompt does
// not act on the later row: the press was for the prompt.
TEST_F(PagesTest, APressHeldThroughThePromptActsOnNoLaterRow) {
  struct Case {
    const char* name;
    Page page;
    int x, y;
    const char* keys;
    Change prompted;
    Field later;
  };
  // Each point lies in the boxes of two rows with the prompt row first. In the case before this
  // test the prompt came second, so nothing was left to act after it.
  const Case cases[] = {
      {"price prompt, not sensors", InfantryPage, 217, 70, "5\n", {INF(Cost), 200, 5}, INF(Sensors)},
      {"vehicle guard range prompt, not passengers", VehiclePage, 217, 90, "3\n", {VEH(GuardRange), 0, 3},
       VEH(Passengers)},
      {"building ore storage prompt, not weapon 1", BuildingPage, 180, 131, "5\n", {BLD(Storage), 0, 5},
       BLD(Primary)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreDefaults();
    c.prompted.field.set(c.prompted.from);
    Type(probe.inner, c.keys);
    const int waits = probe.pageWaits;
    std::vector<uint8_t> before = Tables();
    Press(c.page, c.x, c.y);
    EXPECT_THROW(probe.inner.WaitRetrace(), ScriptExhausted) << "keys left over";
    EXPECT_EQ(c.prompted.field.get(), c.prompted.to);
    // The prompt row accounts for the one wait. A second would mean that the later row had started
    // its step.
    EXPECT_EQ(probe.pageWaits, waits + 1) << "the later row waited to step";
    // The image was taken with the field at from, so writing from back must restore it exactly.
    c.prompted.field.set(c.prompted.from);
    EXPECT_EQ(Tables(), before) << "the later row changed";
  }
}

// The prompt leaves the pointer at (202, 65): on the next pass that point is in
// "Cloakable:" on the infantry and vehicle pages and in "Price:" on the building page.
TEST_F(PagesTest, PointerLeftByThePromptActsOnTheNextPass) {
  for (Page page : {InfantryPage, VehiclePage}) {
    RestoreDefaults();
    Type(probe.inner, "8\n");
    Press(page, 180, 116);  // "Does damage:"
    // Loads the pointer position from the platform, so the test uses the place where the prompt
    // put the pointer and not the one Pass had set.
    ReadMouse();
    ASSERT_EQ(MouseX, 202);
    ASSERT_EQ(MouseY, 65);
    // With the button up the row under the pointer lights but does not step. The pass with the
    // button down then turns the switch to 1.
    Pass(page, IndexOf(page), MouseX, MouseY, false);
    EXPECT_TRUE(Shows(145, 63, 62, "Cloakable:"));
    Pass(page, IndexOf(page), MouseX, MouseY, true);
    EXPECT_EQ(page == InfantryPage ? InfantryTable[1].Cloakable : VehicleTable[2].Cloakable, 1);
  }
  RestoreDefaults();
  Type(probe.inner, "8\n");
  Press(BuildingPage, 180, 89);
  ReadMouse();
  Pass(BuildingPage, 10, MouseX, MouseY, false);
  EXPECT_TRUE(Shows(145, 63, 62, "Price:"));
  // The row under the pointer is a prompt on this page, so its keys must be scripted before the
  // pressed pass.
  Type(probe.inner, "42\n");
  Pass(BuildingPage, 10, MouseX, MouseY, true);
  EXPECT_EQ(BuildingTable[10].Cost, 42);
}

// ---------------------------------------------------------------------------------------

struct DisplayCase {
  const char* name;
  Page page;
  Field field;
  int16_t value;
  int x, y;
  const char* text;  // "" shows nothing
};

TEST_F(PagesTest, ValuesShowInColour21) {
  // Values outside a field's range must still draw. Armour 0 and 6 and owner 3 show nothing, while
  // weapon or required numbers past the end or below 0 fall back to "none". Weapon 36 is a valid
  // entry whose own name is "NONE". The word "unlimited" starts at column 185, ten to the left of
  // the other values in that column.
  const DisplayCase cases[] = {
      {"ammo unlimited", InfantryPage, INF(Ammo), -1, 185, 45, "unlimited"},
      {"ammo 10", InfantryPage, INF(Ammo), 10, 195, 45, "10"},
      {"ammo 15", VehiclePage, VEH(Ammo), 15, 195, 45, "15"},
      {"armour none", InfantryPage, INF(Armor), 1, 195, 54, "none"},
      {"armour concrete", BuildingPage, BLD(Armor), 5, 195, 54, "concrete"},
      {"armour 0", InfantryPage, INF(Armor), 0, 195, 54, ""},
      {"armour 6", VehiclePage, VEH(Armor), 6, 195, 54, ""},
      {"switch no", InfantryPage, INF(Cloakable), 0, 195, 63, "no"},
      {"switch yes", VehiclePage, VEH(Cloakable), 1, 195, 63, "yes"},
      {"switch 7", InfantryPage, INF(Cloakable), 7, 195, 63, "yes"},
      {"negative price", InfantryPage, INF(Cost), -999, 195, 72, "-999"},
      {"owner S", InfantryPage, INF(Owner), 0, 195, 108, "S"},
      {"owner A", VehiclePage, VEH(Owner), 1, 195, 108, "A"},
      {"owner A,S", BuildingPage, BLD(Owner), 2, 195, 81, "A,S"},
      {"owner 3", InfantryPage, INF(Owner), 3, 195, 108, ""},
      {"weapon 0", InfantryPage, INF(Primary), 0, 195, 135, "none"},
      {"weapon 36", BuildingPage, BLD(Primary), 36, 195, 135, "NONE"},
      {"weapon 15", VehiclePage, VEH(Secondary), 15, 195, 144, "75mm cannon"},
      {"weapon 37", InfantryPage, INF(Primary), 37, 195, 135, "none"},
      {"weapon -1", InfantryPage, INF(Secondary), -1, 195, 144, "none"},
      {"required none", InfantryPage, INF(Prerequisite1), 0, 195, 153, "none"},
      {"required radar dome", VehiclePage, VEH(Prerequisite1), 18, 195, 153, "Radar dome"},
      {"second required", BuildingPage, BLD(Prerequisite2), 32, 195, 162, "Barbed wire"},
      {"required 33", InfantryPage, INF(Prerequisite2), 33, 195, 162, "none"},
      {"required -1", BuildingPage, BLD(Prerequisite1), -1, 195, 153, "none"},
      {"techlevel -1", InfantryPage, INF(TechLevel), -1, 290, 63, "-1"},
      {"speed", VehiclePage, VEH(Speed), 9, 290, 99, "9"},
      {"passengers", VehiclePage, VEH(Passengers), 5, 290, 90, "5"},
      {"dog logic", InfantryPage, INF(IsCanine), 1, 290, 117, "yes"},
      {"crewed", BuildingPage, BLD(Crewed), 0, 290, 135, "no"},
      {"power", BuildingPage, BLD(Power), -200, 195, 108, "-200"},
      {"ore storage", BuildingPage, BLD(Storage), 2000, 195, 126, "2000"},
      {"distance", BuildingPage, BLD(Adjacent), 15, 290, 90, "15"},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreDefaults();
    c.field.set(c.value);
    // The pointer is in the corner with the button up, so no label is lit and the value stays as
    // set.
    Pass(c.page, IndexOf(c.page), 0, 0);
    if (*c.text)
      EXPECT_TRUE(Shows(c.x, c.y, 21, c.text));
    else
      EXPECT_EQ(CountColour(BackBuffer, c.x, c.y + 1, c.x + 40, c.y + 8, 21), 0);
  }
}

TEST_F(PagesTest, TitleLabelsAndTheSharedRequiredLabel) {
  Pass(InfantryPage, 1, 0, 0);
  EXPECT_TRUE(Shows(205, 35, 31, "Attack dog"));  // centred on column 225
  // The rule under the title has as many characters as the title and starts at the same column.
  // Ten characters give 225 - 20 = 205, and the twelve of "Missile Silo" below give 201.
  EXPECT_TRUE(Shows(205, 40, 23, std::string(10, '\xc4')));
  EXPECT_TRUE(Shows(143, 170, 31, "  Back ..."));
  EXPECT_TRUE(Shows(145, 45, 31, "Ammo:"));
  EXPECT_TRUE(Shows(230, 108, 31, "Can Infiltrate:"));
  EXPECT_TRUE(Shows(145, 153, 31, "Required:"));
  // The second requirement has a value but no label while unlit. The label appears there when the
  // pointer is on its line, as the highlight cases show.
  EXPECT_EQ(CountColour(BackBuffer, 145, 163, 185, 170, 31), 0);  // no label of its own

  Pass(VehiclePage, 2, 0, 0);
  EXPECT_TRUE(Shows(205, 35, 31, "Light tank"));
  EXPECT_TRUE(Shows(230, 90, 31, "Passengers:"));
  EXPECT_TRUE(Shows(230, 99, 31, "Speed:"));
  EXPECT_EQ(CountColour(BackBuffer, 230, 118, 300, 126, 31), 0);  // nothing below Speed

  Pass(BuildingPage, 21, 0, 0);
  EXPECT_TRUE(Shows(201, 35, 31, "Missile Silo"));
  EXPECT_TRUE(Shows(201, 40, 23, std::string(12, '\xc4')));
  EXPECT_TRUE(Shows(260, 135, 31, "Crewed:"));
  EXPECT_TRUE(Shows(230, 117, 31, "No power->down:"));
  EXPECT_TRUE(Shows(145, 126, 31, "Ore storage:"));
  // The weapon is shown by the name in its table entry, in capitals, and not by the "none" used
  // for number 0.
  EXPECT_TRUE(Shows(195, 135, 21, "NONE"));
}

struct HighlightCase {
  const char* name;
  Page page;
  int x, y;
  // Column, row and text of labels expected in colour 62. The unlit list holds labels that must be
  // drawn in colour 31, so a label that is absent fails too.
  std::vector<std::tuple<int, int, const char*>> lit;
  std::vector<std::tuple<int, int, const char*>> unlit;
};

TEST_F(PagesTest, LabelsLightUpInTheirHighlightBoxes) {
  const HighlightCase cases[] = {
      {"vehicle invisible and speed", VehiclePage, 217, 100,
       {{145, 99, "Invisible:"}, {230, 99, "Speed:"}}, {}},
      {"vehicle speed from 215", VehiclePage, 215, 99, {{230, 99, "Speed:"}}, {}},
      {"infantry speed only from 223", InfantryPage, 215, 122, {}, {{230, 126, "Speed:"}}},
      {"infantry speed", InfantryPage, 223, 122, {{230, 126, "Speed:"}}, {}},
      {"second required line", InfantryPage, 180, 161, {{145, 162, "Required:"}},
       {{145, 153, "Required:"}}},
      {"first required line", VehiclePage, 180, 150, {{145, 153, "Required:"}}, {}},
      {"back", InfantryPage, 180, 170, {{143, 170, "  Back ..."}}, {}},
      {"building ore storage and weapon 1", BuildingPage, 180, 131,
       {{145, 126, "Ore storage:"}, {145, 135, "Weapon 1:"}}, {}},
      {"building crewed", BuildingPage, 260, 133, {{260, 135, "Crewed:"}}, {}},
      {"building back", BuildingPage, 191, 171, {{143, 170, "  Back ..."}}, {}},
  };
  for (const HighlightCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pass(c.page, IndexOf(c.page), c.x, c.y);
    for (auto [x, y, label] : c.lit) EXPECT_TRUE(Shows(x, y, 62, label)) << label;
    for (auto [x, y, label] : c.unlit) EXPECT_TRUE(Shows(x, y, 31, label)) << label;
  }
}

TEST_F(PagesTest, BackClosesOnlyFromItsNarrowPressBoxAndThePageStillDrawsThisPass) {
  for (Page page : {InfantryPage, VehiclePage, BuildingPage}) {
    Press(page, 170, 168);  // right half: highlighted, no close
    EXPECT_EQ(Screens.SelectedItem, IndexOf(page));
    EXPECT_TRUE(Shows(143, 170, 62, "  Back ..."));
    // Same height, further left: here the press does close the page. The selection is 0 at once,
    // yet the labels are still drawn because the pass carries on with the index it was given.
    Press(page, 150, 168);
    EXPECT_EQ(Screens.SelectedItem, 0);
    EXPECT_TRUE(Shows(145, 45, 31, "Ammo:"));
  }
}

TEST_F(PagesTest, NoIndexDrawsNothing) {
  // The upper numbers are one past the last object of each table: 14 infantry, 26 vehicles and 32
  // buildings.
  const std::pair<Page, int> cases[] = {{InfantryPage, 0}, {InfantryPage, 15}, {VehiclePage, 0},
                                        {VehiclePage, 27}, {BuildingPage, 0}, {BuildingPage, 33}};
  for (auto [page, index] : cases) {
    // The pointer is on the Ammo row with the button down, so a page that skipped the index check
    // would wait, step a value or draw.
    Pass(page, static_cast<uint8_t>(index), 180, 42, true);
    // The picture is all zeros, so an untouched buffer counts 320 * 200 pixels of colour 0.
    EXPECT_EQ(CountColour(BackBuffer, 0, 0, 319, 199, 0), FrameSize) << index;
  }
  EXPECT_EQ(probe.pageWaits, 0);
}

// The arrow's colour-1 pixels in the strip between list and page, row by row.
std::vector<int> ArrowRows() {
  std::vector<int> rows;
  // Row r owns the nine pixel rows from 9r + 25 to 9r + 33, so row 1 has 34 to 42 and row 2 starts
  // at 43. The strips touch without overlapping, and a pixel is counted for one row.
  for (int r = 1; r <= 14; ++r)
    if (CountColour(BackBuffer, 132, 9 * r + 25, 141, 9 * r + 33, 1) > 0) rows.push_back(r);
  return rows;
}

TEST_F(PagesTest, ArrowOnlyWhenTheObjectIsOnTheListPageShown) {
  struct {
    Page page;
    uint8_t index;
    // The global that holds the list's page, or null for infantry, whose list has one page.
    int16_t* listPage;
    int16_t shown;
    // The expected row is the object number less the page's offset: vehicle 20 on page 1 is 20 -
    // 14 = 6, and building 30 on page 2 is 30 - 27 = 3. Empty when the object is on another page.
    std::vector<int> rows;
  } cases[] = {
      {InfantryPage, 14, nullptr, 0, {14}},
      {VehiclePage, 3, &Screens.VehicleListPage, 0, {3}},
      {VehiclePage, 3, &Screens.VehicleListPage, 1, {}},
      {VehiclePage, 20, &Screens.VehicleListPage, 1, {6}},
      {VehiclePage, 20, &Screens.VehicleListPage, 0, {}},
      {BuildingPage, 30, &Screens.BuildingListPage, 2, {3}},
      {BuildingPage, 30, &Screens.BuildingListPage, 1, {}},
      {BuildingPage, 30, &Screens.BuildingListPage, 0, {}},
      {BuildingPage, 27, &Screens.BuildingListPage, 1, {13}},
      {BuildingPage, 15, &Screens.BuildingListPage, 1, {1}},
      {BuildingPage, 14, &Screens.BuildingListPage, 0, {14}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "object " << int(c.index) << " list page " << c.shown);
    if (c.listPage) *c.listPage = c.shown;
    Pass(c.page, c.index, 0, 0);
    EXPECT_EQ(ArrowRows(), c.rows);
    // Without this check a page that drew nothing at all would pass the cases that expect no
    // arrow.
    EXPECT_GT(CountColour(BackBuffer, 150, 44, 300, 54, 31), 0);  // the page itself is drawn
  }
}

TEST_F(PagesTest, PageShowsTheWorkingTableOnEveryPass) {
  // Writes the table directly, without a press, so the page has to read the record again on the
  // next pass. After RestoreDefaults it must show 700, which rules out a value kept from the pass
  // before.
  VehicleTable[2].Cost = 900;
  Pass(VehiclePage, 2, 0, 0);
  EXPECT_TRUE(Shows(195, 72, 21, "900"));
  RestoreDefaults();
  Pass(VehiclePage, 2, 0, 0);
  EXPECT_TRUE(Shows(195, 72, 21, "700"));
}

}  // namespace
