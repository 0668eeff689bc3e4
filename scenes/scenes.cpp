#include "scenes/scenes.h"

namespace tethered::scenes {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(kStartupScene, "Startup", BuildStartupScene);
  engine.RegisterScene(kMenuScene, kMenuSceneName, BuildMenuScene);
  engine.RegisterScene(kLevelScene, kLevelSceneName, BuildLevelScene);
}

}  // namespace tethered::scenes
