/*
 * Wraps another preference store so that progress written through it is forced into range first.
 * The three setters all go through SoundProgressValue, which picks its rule by the key and by
 * whether the value is an int or a string. GetInt corrects only the number it returns, for the
 * unlocked level and the stars, and warns once instead of writing the correction back.
 */
#include "shell/progress_prefs.h"

#include <algorithm>
#include <string>

#include "shell/game_enum.h"

namespace tethered {

PrefValue SoundProgressValue(std::string_view key, PrefValue value) {
  if (int* i = std::get_if<int>(&value)) {
    if (key == GameEnum::totalCoins) *i = std::max(*i, 0);
    if (key == GameEnum::levelUnlocked) *i = std::clamp(*i, 1, LevelCount());
    if (key == GameEnum::carIndex) *i = std::clamp(*i, 0, kVehicleCount - 1);
    if (LevelOfStarsKey(key) > 0) *i = std::clamp(*i, 0, kMostStars);
  } else if (key == GameEnum::vehiclePurchased) {
    // The int case is ruled out above, so this expects a string; std::get throws if the variant
    // holds anything else.
    std::string& owned = std::get<std::string>(value);
    // Anything but '1' already counts as not owned, so writing it as '0' takes nothing away.
    owned.resize(kVehicleCount, '0');
    for (char& c : owned)
      if (c != '1') c = '0';
    // Set last, so an empty string comes out as a 1 followed by 29 zeros.
    owned[0] = '1';
  }
  return value;
}

int ProgressPrefs::GetInt(std::string_view key) {
  const int value = inner_->GetInt(key);
  if (LevelOfStarsKey(key) > 0) {
    if (value >= 0 && value <= kMostStars) return value;
    const int nearest = std::clamp(value, 0, kMostStars);
    // insert reports true only for a key not yet in the set, which limits the warning to one per
    // key.
    if (warn_ && starsWarned_.insert(std::string(key)).second)
      warn_("prefs: key \"" + std::string(key) + "\" reads " + std::to_string(value) +
            ", outside 0 to " + std::to_string(kMostStars) + "; counting it as " +
            std::to_string(nearest) + " and keeping the stored value until a run earns more");
    return nearest;
  }
  const int last = LevelCount();
  if (key != GameEnum::levelUnlocked || (value >= 1 && value <= last)) return value;
  const int nearest = std::clamp(value, 1, last);
  // Absent (before the first-run defaults) is no news; a stored value out of range is, once.
  if (warn_ && !levelWarned_ && inner_->HasKey(key)) {
    levelWarned_ = true;
    warn_("prefs: key \"levelUnlocked\" reads " + std::to_string(value) + ", outside 1 to " +
          std::to_string(last) + "; playing as if it were " + std::to_string(nearest) +
          " until the game next stores it");
  }
  return nearest;
}

void ProgressPrefs::SetInt(std::string_view key, int value) {
  inner_->SetInt(key, std::get<int>(SoundProgressValue(key, value)));
}

void ProgressPrefs::SetString(std::string_view key, std::string_view value) {
  inner_->SetString(key, std::get<std::string>(SoundProgressValue(key, std::string(value))));
}

bool ProgressPrefs::SetAll(const PrefWrites& writes) {
  PrefWrites sound;
  sound.reserve(writes.size());
  // Corrected copies go on as a single batch, so the inner store still gets one SetAll call.
  for (const auto& [key, value] : writes) sound.emplace_back(key, SoundProgressValue(key, value));
  return inner_->SetAll(sound);
}

}  // namespace tethered
