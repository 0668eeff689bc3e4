#pragma once
// The level scene's central component. The class-wide flags below carry across scenes.
#include "platform/engine.h"

namespace tethered {

class GameManager : public Component {
 public:
  static Ref<GameManager> _instance;
  // Set by the main menu before its first frame; never cleared.
  static bool cameFromMenu;
  // Set by Retry on the level-fail page; never cleared.
  static bool isRetryClick;

  Ref<GameObject> loading;
  bool isReverse = false;
  bool startAiController = false;

  void Awake() override { _instance = refAs<GameManager>(); }
  bool WantsUpdate() const override { return false; }

  void EnableAiControlls() { startAiController = true; }

  TETHERED_OPERATIONS(GameManager, {"EnableAiControlls", &GameManager::EnableAiControlls})
};

// The level-complete page; its flag tells the menu scene to open on the garage.
class LevelComplete : public Component {
 public:
  static bool isLevelComplete;
  bool WantsUpdate() const override { return false; }
};

// The level-fail page; its flag is never cleared in a run.
class LevelFail : public Component {
 public:
  static bool isLevelFail;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
