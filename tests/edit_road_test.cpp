// One edit from the click to the files, through the whole program on scripted input:
// "Vehicles", "Light tank", "Price:", 9 0 0 Enter, "Save"; then a new start.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <optional>
#include <string>

#include "rules/tables.h"
#include "screen/scripted_platform.h"
#include "shell/settings.h"
#include "support/files.h"
#include "support/screen_text.h"

namespace {

constexpr uint32_t PictureBytes = 27784;

void Frame(ScriptedPlatform& platform, std::optional<std::pair<int, int>> move, bool button,
           std::optional<uint8_t> scanCode = std::nullopt) {
  ScriptInput input;
  input.move = move;
  input.buttons = button ? 1 : 0;
  input.scanCode = scanCode;
  platform.Add(input);
}

// Pointer positions (top-left corner of the sprite) inside the boxes pressed.
const std::pair<int, int> Vehicles{40, 45};
const std::pair<int, int> LightTank{90, 42};
const std::pair<int, int> Price{180, 72};
const std::pair<int, int> SaveButton{255, 175};
const std::pair<int, int> DefaultsButton{210, 175};

// The title screen ends on a press; the first frame of the loop sees nothing open.
void PastTitle(ScriptedPlatform& platform) { Frame(platform, std::nullopt, true); }

void OpenLightTank(ScriptedPlatform& platform) {
  Frame(platform, Vehicles, true);
  Frame(platform, LightTank, true);
}

void TypeKey(ScriptedPlatform& platform, uint8_t code) {
  Frame(platform, std::nullopt, false, code);
  Frame(platform, std::nullopt, false, static_cast<uint8_t>(code | 0x80));
}

std::string Section(const std::string& text, const std::string& header) {
  size_t start = text.find(header + "\r\n");
  if (start == std::string::npos) return "";
  size_t end = text.find("\r\n[", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class EditRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(AssembledProgramPath())) GTEST_SKIP() << "program not assembled";
    program_ = dir_.file("varnok");
    std::filesystem::copy_file(AssembledProgramPath(), program_);
    SetProgramFile(program_);
  }
  TempDir dir_;
  std::string program_;
};

TEST_F(EditRoad, PriceTypedOnThePageReachesRulesIniAndTheProgramFile) {
  ScopedCwd cwd(dir_.path());
  {
    ScriptedPlatform platform;
    PastTitle(platform);
    OpenLightTank(platform);
    Frame(platform, Price, true);
    TypeKey(platform, 10);  // 9
    TypeKey(platform, 11);  // 0
    TypeKey(platform, 11);  // 0
    Frame(platform, std::nullopt, false, 28);  // Enter
    Frame(platform, SaveButton, true);
    Frame(platform, std::nullopt, false, 1);  // Escape
    ASSERT_EQ(RunScripted(platform), 0);
  }

  std::string rules = ReadFileText(dir_.file("RULES.INI"));
  std::string tank = Section(rules, "[1TNK]");
  ASSERT_FALSE(tank.empty());
  EXPECT_NE(tank.find("\r\nCost=900\r\n"), std::string::npos) << tank;
  // Nothing but the price changed: the rest of the section is the default one.
  EXPECT_EQ(tank.find("Sensors=yes"), std::string::npos);
  EXPECT_EQ(tank.find("DoubleOwned=yes"), std::string::npos);

  auto bytes = ReadFileBytes(program_);
  size_t cost = ImageEnd() + PictureBytes + InfantryBlockSize + sizeof(VehicleRecord) * 1 +
                offsetof(VehicleRecord, Cost);
  ASSERT_LT(cost + 1, bytes.size());
  EXPECT_EQ(bytes[cost] | bytes[cost + 1] << 8, 900);

  // A new start with cleared tables loads the stored block; the page shows the price,
  // and the pass after "Defaults" shows the default price again.
  std::fill(std::begin(VehicleTable), std::end(VehicleTable), VehicleRecord{});
  ScriptedPlatform again;
  again.keepScreens = true;
  PastTitle(again);
  OpenLightTank(again);
  Frame(again, DefaultsButton, true);
  Frame(again, std::nullopt, false);
  Frame(again, std::nullopt, false, 1);
  ASSERT_EQ(RunScripted(again), 0);
  const auto& screens = again.Screens();
  ASSERT_GE(screens.size(), 3u);
  const uint8_t* beforeDefaults = screens[screens.size() - 2].pixels.data();
  const uint8_t* afterDefaults = screens.back().pixels.data();
  EXPECT_TRUE(ShowsText(beforeDefaults, 195, 72, 21, "900"));
  EXPECT_TRUE(ShowsText(afterDefaults, 195, 72, 21, "700"));
  EXPECT_TRUE(ShowsText(afterDefaults, 205, 35, 31, "Light tank"));
}

}  // namespace
