#include "shell/level_stars.h"

#include <algorithm>

#include "shell/game_enum.h"

namespace tethered {

int StoredStars(Prefs& prefs, int level) {
  if (level < 1) return 0;
  return std::clamp(prefs.GetInt(LevelStarsKey(level)), 0, kMostStars);
}

bool KeepBestStars(Prefs& prefs, int level, int stars) {
  stars = std::clamp(stars, 0, kMostStars);
  // A worse run writes nothing, so a best from an earlier run, or a hand edit, stays stored.
  if (level < 1 || stars <= StoredStars(prefs, level)) return false;
  prefs.SetInt(LevelStarsKey(level), stars);
  return true;
}

int TotalStars(Prefs& prefs) {
  int total = 0;
  for (int level = 1; level <= LevelCount(); ++level) total += StoredStars(prefs, level);
  return total;
}

}  // namespace tethered
