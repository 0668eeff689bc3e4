/*
 * Activates the played level's entry, ai[2] for level 3; without a manager, or outside the list,
 * it activates nothing.
 */
#include "level/ai_manager.h"

#include "level/game_manager.h"

namespace tethered {

void AIController::Start() {
  GameManager* gm = GameManager::_instance.get();
  int level = gm ? gm->PlayedLevel() : 0;
  if (level >= 1 && level <= static_cast<int>(ai.size()))
    if (auto* entry = ai[static_cast<size_t>(level - 1)].get()) entry->SetActive(true);
}

}  // namespace tethered
