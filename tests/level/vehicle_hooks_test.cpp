// The vehicle package's hooks reach the level's GameManager.
#include <gtest/gtest.h>

#include "frontend/menu.h"
#include "level/game_manager.h"
#include "platform/vehicle.h"
#include "tests/fixture/game_harness.h"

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

}  // namespace
}  // namespace tethered
