#include "scenes/scenes.h"

#include "level/vehicle_hooks.h"

namespace tethered::scenes {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kStartupScene, "Startup", BuildStartupScene);
  engine.RegisterScene(kMenuScene, kMenuSceneName, BuildMenuScene);
  engine.RegisterScene(kLevelScene, kLevelSceneName, BuildLevelScene);
  InstallVehicleHooks(engine);
}

}  // namespace tethered::scenes
