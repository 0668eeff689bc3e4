#pragma once
// The best stars won on each level, as the store keeps them: what level selection shows on a
// level's picture and the main menu adds up.
#include "platform/prefs.h"

namespace tethered {

// 0 (never won with a star, or a store from before stars) to kMostStars.
int StoredStars(Prefs& prefs, int level);
// Stores `stars` for the level when they beat the best stored; true when they did.
bool KeepBestStars(Prefs& prefs, int level, int stars);
// The stars of levels 1 to LevelCount(), added up.
int TotalStars(Prefs& prefs);

}  // namespace tethered
