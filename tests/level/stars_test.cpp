// The stars of a finished run, on the real level scene: what the level-complete page shows and
// what the store keeps.
#include <gtest/gtest.h>

#include <optional>

#include "level/hud_gauges.h"
#include "level/run_stars.h"
#include "level/save_point.h"
#include "shell/game_enum.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

GameObject* FinishOf(LevelRun& run) {
  for (auto& o : run.game.engine().Objects())
    if (!o->IsDestroyed() && o->Tag() == "LC" && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

// The player's vehicle put through the finish gate, facing along the course, as driving there
// does; the page comes a second later.
void DriveThroughTheFinish(LevelRun& run) {
  GameObject* finish = FinishOf(run);
  ASSERT_NE(finish, nullptr);
  GameObject& body = run.body();
  const Quat facing = body.transform().Rotation();
  body.transform().SetPosition(finish->transform().Position() + Vec3{0, 1, 0});
  body.transform().SetRotation(facing);
  ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().levelCompletePage); }, 2));
}

// Level 1 from the menu with the drive under way (a retry skips the instructions and starts the
// clock at once); `before` is what the store held for its stars (nullopt: no key).
void StartLevel1(LevelRun& run, std::optional<PrefValue> before) {
  GameManager::isRetryClick = true;
  if (before) {
    ASSERT_TRUE(run.game.prefs().SetAll({{LevelStarsKey(1), *before}}));
  }
  run.EnterFromMenu(1);
  run.game.Run(1);
  ASSERT_TRUE(run.clock().Running());
}

StarsPage& PageOf(LevelRun& run) { return *run.gm().levelCompletePage->GetComponent<StarsPage>(); }

int GoldStars(LevelRun& run) {
  int gold = 0;
  for (const Ref<Image>& star : PageOf(run).stars) gold += star->color == PageOf(run).earnedColor;
  return gold;
}

// Takes the save point and lets the run need a continue, by a crash or the clock run out, then
// continues from it as the pre-fail page offers.
void ContinueFromTheSavePoint(LevelRun& run, bool timedOut) {
  GameObject* save = run.game.FindAny("SavePoint1");
  ASSERT_NE(save, nullptr);
  run.TouchSavePoint(*save);
  ASSERT_TRUE(run.RunUntil([] { return SavePointHandler::HasSavePoint(); }, 1));
  if (timedOut)
    run.clock().timeToReach = 1;
  else
    run.DropOffTheCourse();
  ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().preLevelFailPage); }, 6));
  run.game.Press("WatchVideoAndContinue");
  run.game.Run(0.5);
  ASSERT_FALSE(run.Shown(run.gm().preLevelFailPage));
}

// The ways a run ends at the finish, each against what the store held before: the page shows the
// run's own stars, the store keeps the best, and a worse run writes nothing.
TEST(Stars, ARunEarnsItsStarsAndTheStoreKeepsTheBest) {
  enum class Run { Clean, ChainTorn, Crashed, TimedOut, RedFlash, RedHeld };
  struct Case {
    const char* what;
    Run run;
    std::optional<PrefValue> before;
    int shown;
    PrefValue after;
  };
  const Case cases[] = {
      {"clean and early, first win", Run::Clean, std::nullopt, 3, 3},
      {"chain torn just before the finish, beats 1", Run::ChainTorn, 1, 2, 2},
      {"continued after a crash, does not lower 3", Run::Crashed, 3, 1, 3},
      {"continued after the clock ran out, beats a hand-edited -2", Run::TimedOut, -2, 1, 1},
      {"clean, a hand-edited 7 stays", Run::Clean, 7, 3, 7},
      {"the gauge red for a flash", Run::RedFlash, std::nullopt, 3, 3},
      {"the gauge held in the red", Run::RedHeld, std::nullopt, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelRun run;
    StartLevel1(run, c.before);
    if (c.run == Run::Clean) {
      // The chain is taken out: put through the gate, it would be pulled apart.
      run.Unchain();
    } else if (c.run == Run::ChainTorn) {
      run.TearChain();
      run.game.Frames(2);
    } else if (c.run == Run::RedFlash || c.run == Run::RedHeld) {
      run.Unchain();
      // The HUD's gauge made to read red from any pull, for a spell either side of the grace.
      ChainGauge* gauge = run.game.FindAny("ChainGauge")->GetComponent<ChainGauge>();
      const float tearingAt = gauge->tearingAt;
      gauge->tearingAt = 0;
      run.game.Run(c.run == Run::RedFlash ? kRedGrace - 0.05 : kRedGrace + 0.1);
      EXPECT_EQ(gauge->CurrentBand(), ChainGauge::Band::Tearing);
      gauge->tearingAt = tearingAt;
      run.game.Frames(2);
      EXPECT_EQ(gauge->CurrentBand(), ChainGauge::Band::Slack);
    } else {
      run.Unchain();
      ContinueFromTheSavePoint(run, c.run == Run::TimedOut);
    }
    DriveThroughTheFinish(run);
    EXPECT_EQ(PageOf(run).Shown(), c.shown);
    EXPECT_EQ(GoldStars(run), c.shown);
    // The rule is on the page, the lines the run met lit.
    for (int line = 1; line <= 3; ++line) {
      Text* rule = run.Label("starRule" + std::to_string(line));
      ASSERT_NE(rule, nullptr);
      EXPECT_EQ(rule->text, StarRuleLines()[static_cast<size_t>(line - 1)]);
      EXPECT_EQ(rule->color, line <= c.shown ? PageOf(run).metColor : PageOf(run).unmetColor);
    }
    ASSERT_EQ(run.game.Events("stars").size(), 1u);
    bool found = false;
    for (const auto& [key, value] : run.game.prefs().Entries())
      if (key == LevelStarsKey(1)) {
        found = true;
        EXPECT_EQ(value, c.after);
      }
    EXPECT_TRUE(found);
  }
}

// The rule alone: time left does not count, any continue costs the second star, a chain held
// red costs the third.
TEST(Stars, TheRuleAtItsEdges) {
  const float limit = 105;
  struct Case {
    RunRecord run;
    int stars;
  };
  const Case cases[] = {
      {{limit, 30, false, false, false}, 3},   {{limit, 0.5f, false, false, false}, 3},
      {{limit, limit, true, false, false}, 1}, {{limit, limit, false, true, false}, 1},
      {{limit, limit, false, false, true}, 2}, {{limit, 0, true, true, true}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StarsFor(c.run), c.stars)
        << "left " << c.run.left << " ran out " << c.run.clockRanOut << " crashed " << c.run.crashed
        << " red " << c.run.chainRed;
}

// The developers' test mode plays any level without touching progress: its stars are shown and
// traced, not stored.
TEST(Stars, TestModeStoresNone) {
  LevelRun run;
  GameManager::isRetryClick = true;
  run.EnterTestMode(2);
  run.game.Run(1);
  run.Unchain();
  DriveThroughTheFinish(run);
  EXPECT_EQ(PageOf(run).Shown(), 3);
  EXPECT_FALSE(run.game.prefs().HasKey(LevelStarsKey(2)));
  ASSERT_EQ(run.game.Events("stars").size(), 1u);
}

}  // namespace
}  // namespace tethered
