/*
 * Registers the scenes with one shared copy of the game content behind the menu and level
 * builders.
 */
#include "scenes/scenes.h"

#include "level/vehicle_hooks.h"
#include "shell/game_enum.h"

namespace tethered::scenes {

void RegisterScenes(Engine& engine) {
  std::shared_ptr<const GameContent> content = ReadGameContent(engine.Get<Log>());
  SetLevelCount(content->levels.Count());
  engine.RegisterScene(kStartupScene, "Startup", BuildStartupScene);
  // Each lambda owns a share of the content, keeping it alive after this function returns.
  engine.RegisterScene(kMenuScene, kMenuSceneName,
                       [content](Engine& e) { BuildMenuScene(e, *content); });
  engine.RegisterScene(kLevelScene, kLevelSceneName,
                       [content](Engine& e) { BuildLevelScene(e, *content); });
  InstallVehicleHooks(engine);
}

}  // namespace tethered::scenes
