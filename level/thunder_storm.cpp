#include "level/thunder_storm.h"

#include "level/game_manager.h"

namespace tethered {

void ThunderStorm::Update() {
  if (started_) return;
  GameManager* gm = GameManager::_instance.get();
  if (!gm || !gm->startAiController) return;
  started_ = true;
  gm->ThunderLightning();
}

}  // namespace tethered
