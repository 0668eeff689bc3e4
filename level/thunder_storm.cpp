#include "level/thunder_storm.h"

#include "level/game_manager.h"

namespace tethered {

void ThunderStorm::Update() {
  GameManager* gm = GameManager::_instance.get();
  if (!gm || !gm->startAiController) return;
  gm->ThunderLightning();
  SetEnabled(false);  // the cycle keeps itself going from here
}

}  // namespace tethered
