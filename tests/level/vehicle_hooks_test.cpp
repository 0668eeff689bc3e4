// The vehicle package's hooks reach the level's GameManager.
#include <gtest/gtest.h>

#include "frontend/menu.h"
#include "level/game_manager.h"
#include "platform/vehicle.h"
#include "tests/fixture/game_harness.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

TEST(VehicleHooks, ComputerDriverWaitsForTheStartSignalOutsideTheMenu) {
  testing::GameHarness game;
  auto& hooks = VehicleSystem::Of(game.engine()).hooks;
  ASSERT_TRUE(hooks.aiMayDrive && hooks.enableAiControls && hooks.setReverse);
  EXPECT_FALSE(hooks.aiMayDrive());  // no level, no menu
  auto& gm = game.engine().CreateObject("gm").AddComponent<GameManager>();
  EXPECT_FALSE(hooks.aiMayDrive());
  hooks.setReverse(true);
  EXPECT_TRUE(gm.isReverse);
  hooks.setReverse(false);
  EXPECT_FALSE(gm.isReverse);
  hooks.enableAiControls();
  EXPECT_TRUE(gm.startAiController);
  EXPECT_TRUE(hooks.aiMayDrive());
}

TEST(VehicleHooks, MenuDriversDriveFreely) {
  testing::GameHarness game;
  game.BootToMenu();
  ASSERT_TRUE(Menu::_instance);
  EXPECT_TRUE(VehicleSystem::Of(game.engine()).hooks.aiMayDrive());
}

// Driving starts with the on-screen controls: arrow keys held through the instruction page, the
// first-time help and the count-down leave both vehicles standing and the computer driver
// waiting; once the controls show, the same held keys drive.
TEST(VehicleHooks, KeysDriveOnlyOnceTheControlsShow) {
  testing::LevelRun run;
  run.EnterTestMode(1);
  VehicleSystem& drive = VehicleSystem::Of(run.game.engine());
  KeyboardDriveInput keys{.gas = true, .right = true};
  auto hold = [&](double seconds) {
    double until = run.Now() + seconds;
    while (run.Now() < until) {
      drive.SetKeyboardInput(keys);
      run.game.Frames(1);
    }
  };
  const Vec3 start = run.body().transform().Position();
  auto aiAt = [&] {
    return run.gm().aiVehicle->GetComponentInChildren<VehicleController>()->transform().Position();
  };
  const Vec3 aiStart = aiAt();
  hold(1.5);  // before the instruction page
  ASSERT_TRUE(run.game.Press("HideInstruction_1"));
  // Through the help and the count-down, keys down all the while.
  int drivenFrames = 0;
  while (!run.Shown(run.gm().controls) && run.Now() < 30) {
    drivenFrames += drive.Gas() != 0 || drive.Steer() != 0;
    hold(1.0 / 60);
  }
  EXPECT_EQ(drivenFrames, 0);
  ASSERT_TRUE(run.Shown(run.gm().controls));
  EXPECT_GT(run.Now(), 10);  // the first-time help and the count-down did run
  EXPECT_FALSE(run.gm().startAiController);
  EXPECT_TRUE(run.game.Events("drive").empty());
  EXPECT_LT((run.body().transform().Position() - start).Length(), 0.3f);
  EXPECT_LT((aiAt() - aiStart).Length(), 0.3f);

  keys.right = false;  // straight on down the course
  hold(3);
  EXPECT_TRUE(run.gm().startAiController);
  EXPECT_EQ(run.game.Events("drive").size(), 1u) << "the computer's start is traced once";
  EXPECT_GT((run.body().transform().Position() - start).Length(), 3);
  EXPECT_GT(run.body().GetComponent<VehicleController>()->CurrentSpeedKmh(), 5);
}

}  // namespace
}  // namespace tethered
