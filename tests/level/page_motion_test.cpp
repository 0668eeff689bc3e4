// The level's interface in motion: "GO.!" flashes, the time warning blinks and the result
// pages' buttons rise into place, on the real level scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

TEST(PageMotion, GoFlashesAndTheTimeWarningBlinks) {
  LevelRun run;
  run.game.engine().prefs().SetString("HELP", "true");
  run.EnterFromMenu(2);
  run.DismissInstruction();
  Text* count = run.gm().countDownTxt.get();
  std::set<float> figureGreens, goGreens;
  ASSERT_TRUE(run.RunUntil(
      [&] {
        if (count->gameObject().ActiveInHierarchy())
          (count->text == "GO.!" ? goGreens : figureGreens).insert(count->color.g);
        return !count->gameObject().ActiveInHierarchy() && !goGreens.empty();
      },
      6));
  EXPECT_EQ(figureGreens.size(), 1u);                // 3, 2 and 1 keep their colour
  EXPECT_EQ(goGreens.size(), 2u);                    // "GO.!" turns between two
  EXPECT_EQ(count->color.g, *figureGreens.begin());  // and leaves the label as it was

  run.clock().timeToReach = 9.5f;
  Text* warning = run.gm().outOfTimeTxt.get();
  ASSERT_TRUE(run.RunUntil([&] { return warning->gameObject().ActiveInHierarchy(); }, 2));
  float low = 1, high = 0;
  run.RunUntil(
      [&] {
        low = std::min(low, warning->CanvasAlpha());
        high = std::max(high, warning->CanvasAlpha());
        return false;
      },
      2.5);
  EXPECT_LT(low, 0.2f);
  EXPECT_GT(high, 0.95f);
}

TEST(PageMotion, ResultButtonsRiseIntoPlace) {
  LevelRun run;
  GameManager::isRetryClick = true;  // the clock runs from the first frame
  run.EnterFromMenu(1);
  run.game.Frames(1);
  run.clock().timeToReach = 1;
  ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().levelFailPage); }, 4));
  const float placed = -280;
  GameObject* buttons[] = {run.game.Find("RetryClick"), run.game.Find("FailHomeClick")};
  for (GameObject* b : buttons) {
    ASSERT_NE(b, nullptr);
    EXPECT_LT(b->transform().LocalPosition().y, placed - 100) << b->Name();
  }
  run.game.Run(1.5);
  for (GameObject* b : buttons) EXPECT_NEAR(b->transform().LocalPosition().y, placed, 0.5f);
  // Where it rests it still takes the tap.
  EXPECT_TRUE(run.game.Press("RetryClick"));
}

}  // namespace
}  // namespace tethered
