#pragma once
// How the level scene is started without the menu: the developers' test mode.
namespace tethered::scenes {

struct LevelSceneOptions {
  bool enabled = false;
  int level = 1;      // 1-based
  int vehicle = 1;    // 1-based position among the player's vehicles
  int aiVehicle = 1;  // 1-based position among the computer's vehicles
};
// Read when the level scene is built; the test mode ends once the menu has run.
LevelSceneOptions& LevelSceneTestMode();

}  // namespace tethered::scenes
