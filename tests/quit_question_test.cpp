// The question before Escape, Quit, the window's close button or Defaults drops changes no
// Save has written, through the whole program on scripted input and answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/program_title.h"
#include "platform/scan_codes.h"
#include "platform/scripted/scripted_platform.h"
#include "rules/tables.h"
#include "store/settings.h"
#include "support/edit_script.h"
#include "support/editor_run.h"
#include "support/files.h"
#include "support/scripted_run.h"

namespace {

constexpr Spot WeaponSpot{180, 135};  // "Weapon 1:" on the vehicle page: a click steps it
constexpr Spot QuitSpot{290, 175};

enum class Ending { Escape, QuitButton, CloseButton };
enum class Before { Nothing, Edit, EditAndSave };

// An answer the user gives; nothing: no box can be shown (VARNOK_NO_DIALOG).
using Reply = std::optional<Answer>;

class LossQuestion : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeProgramFile(program());
    unsetenv("VARNOK_NO_DIALOG");
  }
  std::string program() const { return dir_.file("varnok"); }
  void TearDown() override { setenv("VARNOK_NO_DIALOG", "1", 1); }

  // The reply to every box the run asks in; with no box, none is asked.
  void Answering(ScriptedPlatform& platform, Reply reply) {
    if (reply)
      platform.answers.push_back(*reply);
    else
      setenv("VARNOK_NO_DIALOG", "1", 1);
  }
  // The pointer moves there first: the Quit test at a frame's end sees a press with the
  // pointer where the frame read it.
  static void Click(ScriptedPlatform& platform, Spot spot) {
    platform.Add(At(spot)).Add(At(spot, true)).Add(At(spot), 2);
  }
  static void Prepare(ScriptedPlatform& platform, Before before) {
    PastTitle(platform);
    OpenLightTank(platform);
    if (before == Before::Nothing) return;
    Click(platform, WeaponSpot);
    if (before == Before::EditAndSave) Click(platform, SaveSpot);
  }
  static void End(ScriptedPlatform& platform, Ending ending) {
    ScriptInput input;
    switch (ending) {
      case Ending::Escape:
        platform.Add(Scan(ScanEscape)).Add(Scan(ScanEscape | BreakBit));
        break;
      case Ending::QuitButton:
        Click(platform, QuitSpot);
        break;
      case Ending::CloseButton:
        input.close = true;
        platform.Add(input).Add(ScriptInput{});
        break;
    }
  }
  std::string Rules() const { return dir_.file("RULES.INI"); }

  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};

struct QuitCase {
  const char* name;
  Before before;
  Ending ending;
  Reply reply;
  bool asked;
  bool ends;  // the editor ends there; else it goes on (and a later Save writes the edit)
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

const QuitCase QuitCases[] = {
    {"EscapeWithNothingToSaveEndsAtOnce", Before::Nothing, Ending::Escape, Answer::No, false, true},
    {"QuitWithNothingToSaveEndsAtOnce", Before::Nothing, Ending::QuitButton, Answer::No, false, true},
    {"CloseWithNothingToSaveEndsAtOnce", Before::Nothing, Ending::CloseButton, Answer::No, false, true},
    {"EscapeAfterASaveEndsAtOnce", Before::EditAndSave, Ending::Escape, Answer::No, false, true},
    {"QuitAfterASaveEndsAtOnce", Before::EditAndSave, Ending::QuitButton, Answer::No, false, true},
    {"EscapeWithAnEditAsksAndYesEnds", Before::Edit, Ending::Escape, Answer::Yes, true, true},
    {"EscapeWithAnEditAsksAndNoGoesOn", Before::Edit, Ending::Escape, Answer::No, true, false},
    {"QuitWithAnEditAsksAndYesEnds", Before::Edit, Ending::QuitButton, Answer::Yes, true, true},
    {"QuitWithAnEditAsksAndNoGoesOn", Before::Edit, Ending::QuitButton, Answer::No, true, false},
    {"CloseWithAnEditAsksAndYesEnds", Before::Edit, Ending::CloseButton, Answer::Yes, true, true},
    {"CloseWithAnEditAsksAndNoGoesOn", Before::Edit, Ending::CloseButton, Answer::No, true, false},
    {"EscapeWithAnEditAndNoBoxEndsAtOnce", Before::Edit, Ending::Escape, std::nullopt, false, true},
    {"QuitWithAnEditAndNoBoxEndsAtOnce", Before::Edit, Ending::QuitButton, std::nullopt, false, true},
    {"CloseWithAnEditAndNoBoxEndsAtOnce", Before::Edit, Ending::CloseButton, std::nullopt, false, true},
};

class Quitting : public LossQuestion, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quitting, AsksOnlyWhenSomethingIsUnsaved) {
  const QuitCase& c = GetParam();
  ScriptedPlatform platform;
  Answering(platform, c.reply);
  Prepare(platform, c.before);
  End(platform, c.ending);
  // Only an editor still running gets here: its Save writes RULES.INI, then Escape ends it.
  ScriptInput later;
  platform.Add(later, 2);
  Click(platform, SaveSpot);
  platform.Add(Scan(ScanEscape));

  // A Save before the ending wrote RULES.INI already: only a second one tells.
  int saves = 0;
  const std::string rules = Rules();
  platform.onScreen = [&](const uint8_t*, const ScriptedPlatform::Palette&) {
    if (std::filesystem::exists(rules)) {
      ++saves;
      std::filesystem::remove(rules);
    }
  };
  ASSERT_EQ(RunScripted(platform, program()), 0);

  const int savesBefore = c.before == Before::EditAndSave ? 1 : 0;
  EXPECT_EQ(saves, savesBefore + (c.ends ? 0 : 1)) << (c.ends ? "the editor went on" : "the editor ended");
  if (c.asked) {
    ASSERT_EQ(platform.questions.size(), 1u);
    EXPECT_EQ(platform.questions[0].first, ProgramTitle);
    EXPECT_EQ(platform.questions[0].second, QuitQuestion);
  } else {
    EXPECT_TRUE(platform.questions.empty()) << platform.questions[0].second;
  }
  const int before = DefaultVehicles[2].Primary;
  EXPECT_EQ(int{VehicleTable[2].Primary}, c.before == Before::Nothing ? before : before + 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, Quitting, ::testing::ValuesIn(QuitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DefaultsCase {
  const char* name;
  Before before;
  Reply reply;
  bool asked;
  bool restored;
};
void PrintTo(const DefaultsCase& c, std::ostream* os) { *os << c.name; }

const DefaultsCase DefaultsCases[] = {
    {"AnEditAndYesRestores", Before::Edit, Answer::Yes, true, true},
    {"AnEditAndNoKeepsIt", Before::Edit, Answer::No, true, false},
    {"AnEditAndNoBoxRestoresAtOnce", Before::Edit, std::nullopt, false, true},
    {"ASavedEditRestoresAtOnce", Before::EditAndSave, Answer::Yes, false, true},
};

class Defaults : public LossQuestion, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(Defaults, AskBeforeDroppingWhatIsUnsaved) {
  const DefaultsCase& c = GetParam();
  ScriptedPlatform platform;
  Answering(platform, c.reply);
  Prepare(platform, c.before);
  Click(platform, DefaultsSpot);
  // The end: tables that differ from the files then are asked about, and Yes ends.
  if (c.reply) platform.answers.push_back(Answer::Yes);
  platform.Add(Scan(ScanEscape));
  ASSERT_EQ(RunScripted(platform, program()), 0);

  const auto defaultsAsked = std::count_if(platform.questions.begin(), platform.questions.end(),
                                           [](const auto& q) { return q.second == DefaultsQuestion; });
  EXPECT_EQ(defaultsAsked, c.asked ? 1 : 0);
  if (c.asked) {
    EXPECT_EQ(platform.questions[0], std::make_pair(std::string(ProgramTitle), std::string(DefaultsQuestion)));
  }
  const int before = DefaultVehicles[2].Primary;
  EXPECT_EQ(int{VehicleTable[2].Primary}, c.restored ? before : before + 1);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Defaults, ::testing::ValuesIn(DefaultsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The key or button that asked stays down through the box and a while after it: the editor
// waits for it to be let go, so that it neither ends the editor nor asks again.
TEST_F(LossQuestion, AKeyOrButtonHeldThroughTheBoxAsksOnce) {
  constexpr uint64_t Ms = 1000;
  for (const Ending ending : {Ending::Escape, Ending::QuitButton}) {
    SCOPED_TRACE(ending == Ending::Escape ? "Escape" : "Quit");
    std::error_code ec;
    std::filesystem::remove(Rules(), ec);
    ScriptedPlatform platform;
    platform.answers = {Answer::No};  // a second question would find no box and end the editor
    Prepare(platform, Before::Edit);
    platform.Add(At(QuitSpot), 120);
    if (ending == Ending::Escape)
      platform.At(400 * Ms, HostEvent::KeyDown(ScanEscape)).At(1400 * Ms, HostEvent::KeyUp(ScanEscape));
    else
      platform.At(400 * Ms, HostEvent::Press()).At(1400 * Ms, HostEvent::Release());
    Click(platform, SaveSpot);
    platform.Add(Scan(ScanEscape));  // all saved: ends without a question
    ASSERT_EQ(RunScripted(platform, program()), 0);
    EXPECT_EQ(platform.questions.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Rules())) << "the editor ended before the Save";
  }
}

}  // namespace
