// The lightning over the stormy levels and the sparks of a torn chain, on the real level scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "level/thunder_storm.h"
#include "platform/render_settings.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

float Ambient(LevelRun& run) { return run.game.engine().Get<RenderSettings>().ambientLight.r; }

// Runs to `at` seconds of game time after `from`.
void RunTo(LevelRun& run, double from, double at) {
  run.RunUntil([&] { return run.Now() >= from + at; }, at + 1);
}

struct Sample {
  double at;  // seconds after the cycle began
  float ambient;
};

// Flash, dark, flash, then dark until the next double flash 15.6 s after the first.
constexpr Sample kCycle[] = {{0.1, 1},  {0.3, 0},  {0.5, 1},  {0.7, 0},  {8, 0},
                             {15.5, 0}, {15.7, 1}, {15.9, 0}, {16.1, 1}, {16.3, 0}};

void ExpectSamples(LevelRun& run, double began, std::span<const Sample> samples) {
  for (Sample s : samples) {
    RunTo(run, began, s.at);
    EXPECT_FLOAT_EQ(Ambient(run), s.ambient) << "at +" << s.at << " s";
  }
}

TEST(Storm, BreaksWhenTheRaceStartsThenFlashesTwiceEveryFifteenSeconds) {
  LevelRun run;
  run.EnterTestMode(15);
  run.game.Frames(2);
  run.Unchain();  // the computer vehicle drives off alone and nothing ends the level early
  run.game.Run(3);
  const float daylight = RenderSettings{}.ambientLight.r;
  EXPECT_FLOAT_EQ(Ambient(run), daylight);  // pages are read in daylight
  run.gm().EnableAiControlls();
  run.game.Frames(1);
  ExpectSamples(run, run.Now(), kCycle);
  // The menu after a storm is lit again, and no flash of the old cycle follows it there.
  run.game.engine().LoadSceneNow(scenes::kMenuScene);
  float lightest = 0, darkest = 1;
  for (int frame = 0; frame < 17 * 60; ++frame) {
    run.game.Frames(1);
    lightest = std::max(lightest, Ambient(run));
    darkest = std::min(darkest, Ambient(run));
  }
  EXPECT_FLOAT_EQ(lightest, daylight);
  EXPECT_FLOAT_EQ(darkest, daylight);
}

// A scene may also start the cycle itself, through the level manager's ThunderLightning: it runs
// on the level's storm, or on one raised where the level has none, and the race starting
// afterwards does not begin a second cycle over the first.
TEST(Storm, TheManagersCallStartsOneCycleOnTheStormOfItsObject) {
  for (int level : {3, 15}) {
    SCOPED_TRACE(level);
    LevelRun run;
    run.EnterTestMode(level);
    run.game.Frames(2);
    run.Unchain();
    run.game.Run(1);
    run.gm().ThunderLightning();
    const double began = run.Now();
    constexpr size_t kDoubleFlash = 4;  // the samples up to the dark after it
    ExpectSamples(run, began, std::span(kCycle).first(kDoubleFlash));
    run.gm().EnableAiControlls();
    run.game.Frames(1);
    EXPECT_FLOAT_EQ(Ambient(run), 0);  // no fresh flash from the race start
    ExpectSamples(run, began, std::span(kCycle).subspan(kDoubleFlash));
    EXPECT_EQ(run.gm().gameObject().GetComponents<ThunderStorm>().size(), 1u);
  }
}

TEST(Storm, OnlyTheStormyLevelsHaveOne) {
  for (int level : {3, 14}) {
    LevelRun run;
    run.EnterTestMode(level);
    run.game.Frames(2);
    run.gm().EnableAiControlls();
    run.game.Run(2);
    EXPECT_FLOAT_EQ(Ambient(run), RenderSettings{}.ambientLight.r) << level;
  }
}

TEST(ChainSparks, BurstWhereTheChainTearsAndRemoveThemselves) {
  LevelRun run;
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
  GameObject* sparks = run.game.FindAny("ChainSparks");
  ASSERT_NE(sparks, nullptr);
  EXPECT_FALSE(sparks->ActiveSelf());
  GameObject* link = &run.TearChain();
  run.game.Frames(1);
  ASSERT_TRUE(sparks->ActiveSelf());
  EXPECT_LT((sparks->transform().Position() - link->transform().Position()).Length(), 1.0f);
  // They fly out from the break and shrink away.
  GameObject* spark = sparks->Children().front();
  const float size = spark->transform().LocalScale().x;
  run.game.Run(0.4);
  EXPECT_GT(spark->transform().LocalPosition().Length(), 1.0f);
  EXPECT_LT(spark->transform().LocalScale().x, size);
  run.game.Run(0.8);
  EXPECT_EQ(run.game.FindAny("ChainSparks"), nullptr);
}

}  // namespace
}  // namespace tethered
