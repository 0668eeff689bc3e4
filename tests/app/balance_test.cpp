// The game's balance, driven: the built-in player drives every level in test mode at the
// computer driver's pace; each drive must last about as long as its place in the game asks and
// each level's limit must leave it the share of time its place asks for; from a fresh store it
// plays the game from level 1 up to level 25, earning what docs/levels.md adds up.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "tests/app/app_run.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;

// Address sanitizer builds run the game several times slower: the whole game (some 7000 s of
// play, over five minutes there) is left to release builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif
#else
constexpr bool kSlowBuild = false;
#endif

nlohmann::json ReadLevel(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "levels/level%02d.json", level);
  std::ifstream in(fs::path(TETHERED_ASSET_DIR) / name);
  return nlohmann::json::parse(in);
}

// The share of the limit the player should have left: about 36 % on level 1 shrinking to about
// 19 % on level 25, each level within 5 points of it and always inside 15 to 40 %.
double TargetMargin(int level) { return 36.0 - 17.0 * (level - 1) / 24.0; }

// How long the built-in player's drive should last, less what holding back for hazards costs:
// about 65 s on level 1 rising to about 175 s on level 25, each level within 8 s of it and never
// outside one to three minutes.
double TargetDrive(int level) { return 65.0 + 110.0 * (level - 1) / 24.0; }

class Drive : public testing::AppRunTest {
 protected:
  std::vector<nlohmann::json> Play(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--autoplay",
                                     "--data-dir", (dir / "data").string(),
                                     "--events",   (dir / "events.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(args), 0);
    return Events(dir / "events.jsonl");
  }
};

class LevelBalance : public Drive, public ::testing::WithParamInterface<int> {};

TEST_P(LevelBalance, TheBuiltInPlayerFinishesWithinTheLevelsBand) {
  const int level = GetParam();
  const double limit = ReadLevel(level)["timeToReach"].get<double>();
  auto events = Play({"--level", std::to_string(level), "--seconds", std::to_string(limit + 40)});
  const nlohmann::json* first = nullptr;
  for (auto& e : events)
    if (e["kind"] == "outcome") {
      first = &e;
      break;
    }
  ASSERT_NE(first, nullptr) << "level " << level << " never ended";
  // The seconds holding back for the hazards cost the pair, as each one passed reports it.
  double lost = 0;
  for (auto& e : events) {
    if (&e == first) break;
    if (e["kind"] == "hazard" && e["what"] == "passed") lost += e["lost"].get<double>();
  }
  ASSERT_EQ((*first)["what"], "complete") << "level " << level << ": " << first->dump();
  const double left = (*first)["left"].get<double>();
  const double margin = 100 * left / limit;
  std::printf(
      "level %2d: limit %.0f s, driven in %.0f s (%.0f s held back), %.0f s left (%.1f %%)\n",
      level, limit, limit - left, lost, left, margin);
  RecordProperty("driven", std::to_string(limit - left));
  RecordProperty("margin", std::to_string(margin));
  const double target = TargetMargin(level);
  EXPECT_GE(margin, std::max(15.0, target - 5)) << "level " << level << " is too tight";
  EXPECT_LE(margin, std::min(40.0, target + 5)) << "level " << level << " is too loose";
  // The pace is the road's: the waits at hazards come on top, and the whole drive stays under
  // four minutes.
  const double driven = limit - left;
  RecordProperty("lost", std::to_string(lost));
  EXPECT_GE(driven - lost, std::max(60.0, TargetDrive(level) - 8))
      << "level " << level << " is too short";
  EXPECT_LE(driven - lost, std::min(180.0, TargetDrive(level) + 8))
      << "level " << level << " is too long";
  EXPECT_LE(driven, 240.0) << "level " << level << " takes more than four minutes";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelBalance, ::testing::Range(1, 26),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

TEST(LevelBalanceBands, ShrinkFromTheFirstLevelsToTheLast) {
  for (int level = 1; level <= 25; ++level) {
    EXPECT_GE(TargetMargin(level) - 5, 14.0) << level;
    EXPECT_LE(TargetMargin(level) + 5, 41.0) << level;
  }
  EXPECT_GT(TargetMargin(5) - 5, TargetMargin(21) + 5);
}

// Winning each level once with the double coins (3 x the reward) buys the dearest vehicle only
// after level 15, and by level 25 at the latest, without the store's coins.
TEST(Economy, TheDearestVehicleIsBoughtOnlyAfterLevel15AndByLevel25) {
  std::ifstream in(fs::path(TETHERED_ASSET_DIR) / "data/vehicles.json");
  auto vehicles = nlohmann::json::parse(in);
  const auto& list = vehicles["vehicles"];
  ASSERT_FALSE(list.empty());
  int dearest = 0;
  for (const auto& v : list) dearest = std::max(dearest, v["price"].get<int>());
  EXPECT_GT(dearest, 0);
  long long coins = 0;
  int previous = 0, affordableAt = 0;
  for (int level = 1; level <= 25; ++level) {
    const int reward = ReadLevel(level)["levelReward"].get<int>();
    EXPECT_GT(reward, previous) << "level " << level << " pays no more than the one before";
    previous = reward;
    coins += 3LL * reward;
    if (!affordableAt && coins >= dearest) affordableAt = level;
    if (level == 15) {
      EXPECT_LT(coins, dearest) << "affordable too early";
    }
  }
  EXPECT_GT(affordableAt, 15);
  EXPECT_LE(affordableAt, 25) << "never affordable from the levels alone";
}

// From a fresh store, level after level: the coins on reaching level 25 are the three times
// each reward of levels 1 to 24 that docs/levels.md adds up.
TEST_F(Drive, FromAFreshStoreThePlayerReachesLevel25WithTheCoinsOfTheDocs) {
  if (kSlowBuild) GTEST_SKIP() << "the whole game runs in release builds";
  long long expected = 0;
  double seconds = 0;
  for (int level = 1; level <= 24; ++level) {
    auto file = ReadLevel(level);
    expected += 3LL * file["levelReward"].get<int>();
    seconds += file["timeToReach"].get<double>();
  }
  EXPECT_EQ(expected, 27885);  // the sum written out in docs/levels.md
  auto events = Play({"--seconds", std::to_string(seconds)});
  long long coins = -1;
  bool unlocked25 = false, reached25 = false;
  int failures = 0;
  for (auto& e : events) {
    if (e["kind"] == "pref" && e["key"] == "levelUnlocked" && e["value"] == 25) unlocked25 = true;
    if (e["kind"] == "pref" && e["key"] == "totalCoins" && !reached25) coins = e["value"];
    if (e["kind"] == "outcome" && e["what"] != "complete") ++failures;
    if (e["kind"] == "scene" && e["name"] == "InGame" && unlocked25) reached25 = true;
  }
  EXPECT_TRUE(unlocked25);
  EXPECT_TRUE(reached25);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(coins, expected);
}

}  // namespace
}  // namespace tethered
