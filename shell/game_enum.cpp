/*
 * Holds the shared level count; anything below 1 is stored as 1.
 */
#include "shell/game_enum.h"

#include <algorithm>

namespace tethered {

namespace {
int levelCount = 1;
}  // namespace

int LevelCount() { return levelCount; }
void SetLevelCount(int count) { levelCount = std::max(1, count); }

}  // namespace tethered
