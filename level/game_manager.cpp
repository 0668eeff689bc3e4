#include "level/game_manager.h"

namespace tethered {

Ref<GameManager> GameManager::_instance;
bool GameManager::cameFromMenu = false;
bool GameManager::isRetryClick = false;
bool LevelComplete::isLevelComplete = false;
bool LevelFail::isLevelFail = false;

}  // namespace tethered
