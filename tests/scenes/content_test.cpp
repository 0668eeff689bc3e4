// The game's content as the scenes get it: the levels found in the assets, what a gap or a broken
// file among them means, and the pictures the level selection shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "scenes/content.h"

namespace tethered::scenes {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(Content, TheShippedAssetsGiveTwentyFiveLevelsAndThirtyVehicles) {
  Log log;
  log.SetEcho(false);
  const auto content = ReadGameContent(log);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  ASSERT_EQ(content->levels.Count(), 25);
  for (int n = 1; n <= 25; ++n) {
    ASSERT_NE(content->levels.File(n), nullptr) << content->levels.At(n)->error;
    EXPECT_EQ(content->levels.File(n)->level, n);
    EXPECT_NE(content->themes.Find(content->levels.File(n)->theme), nullptr) << n;
    EXPECT_EQ(LevelPicture(*content, n), "level_" + std::to_string(n));
  }
  EXPECT_EQ(content->levels.NameOf(1), "Dintree Motor Racing Circuit");
  EXPECT_EQ(content->levels.NameOf(25), "Valentiaga Park");
  EXPECT_EQ(content->levels.File(26), nullptr);
  EXPECT_EQ(content->vehicles.garage.size(), 30u);
  EXPECT_GE(content->vehicles.computer.size(), 3u);
}

// Level files in a stand-in folder over the shipped assets.
class FoundLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tethered-content-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    saved = SetAssetSource(AssetFolder(dir, AssetFolder(AssetDir())));
    std::ifstream in(AssetDir() / "levels/level03.json");
    level3 = Json::parse(in);
  }
  void TearDown() override {
    SetAssetSource(std::move(saved));
    fs::remove_all(dir);
  }
  void Write(int n, const std::string& text) { std::ofstream(dir / LevelFileName(n)) << text; }
  fs::path dir;
  std::unique_ptr<AssetSource> saved;
  Json level3;
};

// The highest file found is the number of levels: a gap below it is a level that cannot be
// played, not the end of the game.
TEST_F(FoundLevels, TheHighestFileCountsAndAGapIsALevelThatSaysWhy) {
  Json extra = level3;
  extra["level"] = 28;
  extra["name"] = "Far Away";
  Write(28, extra.dump());
  Write(27, "{\"level\": 27,");
  const LevelIndex index = FindLevels();
  ASSERT_EQ(index.Count(), 28);
  ASSERT_NE(index.File(28), nullptr);
  EXPECT_EQ(index.NameOf(28), "Far Away");
  // 26 is missing, 27 is broken: both are there, neither plays.
  ASSERT_NE(index.At(26), nullptr);
  EXPECT_FALSE(index.At(26)->found);
  EXPECT_EQ(index.At(26)->error, "levels/level26.json: cannot be read (missing from the assets)");
  EXPECT_TRUE(index.At(27)->found);
  EXPECT_EQ(index.File(27), nullptr);
  EXPECT_EQ(index.At(27)->error.rfind("levels/level27.json: is not valid JSON (", 0), 0u);
  EXPECT_EQ(index.NameOf(27), "Level 27");
  EXPECT_EQ(index.At(29), nullptr);
  EXPECT_EQ(index.At(0), nullptr);
}

TEST_F(FoundLevels, ALevelWithoutAPictureShowsItsThemes) {
  Json extra = level3;  // a mountain level
  extra["level"] = 26;
  Write(26, extra.dump());
  Log log;
  log.SetEcho(false);
  const auto content = ReadGameContent(log);
  ASSERT_EQ(content->levels.Count(), 26);
  const Theme* mountain = content->themes.Find("mountain");
  ASSERT_NE(mountain, nullptr);
  EXPECT_EQ(LevelPicture(*content, 26), mountain->picture);
  EXPECT_EQ(LevelPicture(*content, 3), "level_3");
}

TEST_F(FoundLevels, NoLevelFilesAtAllIsSaid) {
  auto bare = SetAssetSource(AssetFolder(dir));  // nothing but the empty folder
  Log log;
  log.SetEcho(false);
  const auto content = ReadGameContent(log);
  SetAssetSource(std::move(bare));
  EXPECT_EQ(content->levels.Count(), 0);
  EXPECT_TRUE(log.Contains("levels: no level files found in the assets"));
  EXPECT_TRUE(log.Contains("data/vehicles.json: cannot be read"));
  EXPECT_TRUE(log.Contains("data/themes.json: cannot be read"));
  EXPECT_EQ(content->vehicles.garage.size(), 30u);  // the built-in stand-ins
}

}  // namespace
}  // namespace tethered::scenes
