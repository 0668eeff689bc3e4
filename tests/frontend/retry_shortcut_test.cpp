// After Retry the garage opens; one press of RETRY LEVEL n starts the same level again, with the
// vehicle then on show.
#include <gtest/gtest.h>

#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

TEST(RetryShortcut, OnePressFromTheGarageStartsTheRetriedLevel) {
  LevelRun run;
  run.game.engine().Get<Prefs>().SetString("vehiclePurchased", "101000000000000000000000000000");
  run.EnterFromMenu(3);
  run.game.Frames(2);
  run.gm().ShowLevelFailPopUp();
  run.game.Frames(1);
  ASSERT_TRUE(run.game.Press("RetryClick"));
  run.game.Run(1);
  ASSERT_TRUE(run.game.Find("upgradePage"));
  GameObject* shortcut = run.game.Find("RetryLevel");
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->GetComponentInChildren<Text>()->text, "RETRY LEVEL 3");
  // The vehicle may still be changed first.
  Upgrade::_instance.live()->NextClick();
  run.game.Run(0.5);
  Upgrade::_instance.live()->NextClick();
  run.game.Run(0.9);
  ASSERT_EQ(Upgrade::_instance.live()->carIndex, 2);
  ASSERT_TRUE(run.game.Press("RetryLevel"));
  run.game.Run(0.5);
  ASSERT_EQ(run.game.engine().ActiveScene().name, scenes::kLevelSceneName);
  EXPECT_EQ(run.gm().PlayedLevel(), 3);
  EXPECT_EQ(run.gm().myVehicle.get(), run.gm().player_Vehicle[2].get());
  EXPECT_TRUE(run.Shown(run.gm().controls));  // a retry drives at once
  // Left another way, the garage (where a run with a failed level returns) offers no retry.
  run.game.Press("PauseClick");
  ASSERT_TRUE(run.game.Press("HomeClick"));
  run.game.Run(1);
  ASSERT_TRUE(run.game.Find("upgradePage"));
  EXPECT_EQ(run.game.Find("RetryLevel"), nullptr);
}

}  // namespace
}  // namespace tethered
