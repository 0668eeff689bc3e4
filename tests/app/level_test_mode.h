#pragma once
// A quiet engine set to start one level directly in the developers' test mode, the how-to-play
// help already seen, as the drive tests begin theirs.
#include "platform/log.h"
#include "platform/prefs.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"

namespace tethered::testing {

inline void PrepareLevelTestMode(RuntimeEngine& engine, int level) {
  engine.Get<Log>().SetEcho(false);
  scenes::RegisterScenes(engine);
  engine.Get<Prefs>().SetString("HELP", "true");
  auto& test = scenes::LevelSceneTestMode();
  test.enabled = true;
  test.level = level;
}

}  // namespace tethered::testing
