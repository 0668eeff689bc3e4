// A level added as one new file, in a stand-in folder over the shipped assets: the level check
// accepts it, the level selection lists it, and the built-in player wins it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/check_levels.h"
#include "frontend/level_selection.h"
#include "platform/assets.h"
#include "shell/game_enum.h"
#include "tests/app/app_run.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;

class AddedLevel : public testing::AppRunTest {
 protected:
  void SetUp() override {
    AppRunTest::SetUp();
    // Level 1's course under a number, a name and a reward of its own: nothing else is needed.
    std::ifstream in(AssetDir() / "levels/level01.json");
    nlohmann::json level = nlohmann::json::parse(in);
    level["level"] = 26;
    level["name"] = "Harbour Loop";
    level["theme"] = "city";
    level["levelReward"] = 725;
    fs::create_directories(dir / "assets/levels");
    std::ofstream(dir / "assets/levels/level26.json") << level.dump(2);
    saved = SetAssetSource(AssetFolder(dir / "assets", AssetFolder(AssetDir())));
  }
  void TearDown() override {
    SetAssetSource(std::move(saved));
    AppRunTest::TearDown();
  }
  std::unique_ptr<AssetSource> saved;
};

TEST_F(AddedLevel, IsCheckedListedAndWonByTheBuiltInPlayer) {
  std::ostringstream report;
  const auto problems = app::CheckLevels(report);
  for (const auto& p : problems) ADD_FAILURE() << p.level << ": " << p.kind << ": " << p.detail;
  EXPECT_NE(report.str().find("level 26: \"Harbour Loop\", city, 25 km/h, "), std::string::npos)
      << report.str();
  EXPECT_NE(report.str().find("26 levels, 0 problems"), std::string::npos) << report.str();

  {
    testing::GameHarness game;
    EXPECT_EQ(LevelCount(), 26);
    game.BootToMenu();
    GameObject* picture = game.FindAny("SelectLevel26");
    ASSERT_NE(picture, nullptr);
    auto* selection = picture->Parent()->GetComponent<LevelSelection>();
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->levels.size(), 26u);
    EXPECT_EQ(selection->levelNameArray.back(), "Harbour Loop");
  }

  const fs::path events = dir / "events.jsonl";
  // Long enough to win the course once, too short for the player to go on and win it again.
  ASSERT_EQ(Run({"--headless", "--autoplay", "--level", "26", "--seconds", "100", "--data-dir",
                 (dir / "data").string(), "--events", events.string()}),
            0);
  int wins = 0, others = 0;
  for (const auto& e : Events(events))
    if (e["kind"] == "outcome" && e["level"] == 26) (e["what"] == "complete" ? wins : others)++;
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(others, 0);
  // One level past the files is refused on the command line, not played.
  EXPECT_EQ(
      Run({"--headless", "--level", "27", "--seconds", "1", "--data-dir", (dir / "data").string()}),
      2);
}

}  // namespace
}  // namespace tethered
