#pragma once
// Names of the progress keys of the preferences store.
#include <optional>
#include <string>
#include <string_view>

#include "shell/tilt_prefs.h"

namespace tethered {

struct GameEnum {
  static constexpr std::string_view totalCoins = "totalCoins";
  static constexpr std::string_view vehiclePurchased = "vehiclePurchased";
  static constexpr std::string_view levelUnlocked = "levelUnlocked";
  static constexpr std::string_view isShareDone = "isShareDone";
  // The garage vehicle last driven, 0 to 29, shown again when the garage next opens.
  static constexpr std::string_view carIndex = "carIndex";
};

// The ownership string of a fresh installation: only vehicle 0 owned.
inline constexpr std::string_view kFirstOwnership = "100000000000000000000000000000";
inline constexpr int kVehicleCount = 30;
// The vehicle unlocked by the garage's share button; never sold for coins.
inline constexpr int kShareVehicle = 1;

// How many levels there are: the level files the content layer found at start-up. Levels are
// numbered 1 to LevelCount(); before anything is counted there is one.
int LevelCount();
void SetLevelCount(int count);

// The best stars won on each level, 0 to kMostStars: "levelStars1", "levelStars2", ... Absent,
// as in every store from before stars, reads 0.
inline constexpr std::string_view kLevelStarsPrefix = "levelStars";
inline constexpr int kMostStars = 3;
inline std::string LevelStarsKey(int level) {
  return std::string(kLevelStarsPrefix) + std::to_string(level);
}
// The level a stars key is for, 1 to 99; 0 when the key is not one.
inline int LevelOfStarsKey(std::string_view key) {
  if (key.substr(0, kLevelStarsPrefix.size()) != kLevelStarsPrefix) return 0;
  std::string_view digits = key.substr(kLevelStarsPrefix.size());
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return 0;
  int level = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    level = level * 10 + (c - '0');
  }
  return level;
}

// A control binding's key: "bind", an action, then "Key1", "Key2", "Pad1" or "Pad2"
// (shell/control_bindings.h).
inline bool IsControlBindingKey(std::string_view key) {
  if (key.size() <= 8 || key.substr(0, 4) != "bind") return false;
  const std::string_view slot = key.substr(key.size() - 4);
  return slot == "Key1" || slot == "Key2" || slot == "Pad1" || slot == "Pad2";
}

// The type of each key the game stores; nullopt for keys it does not know.
enum class PrefKind { kInt, kString };
inline std::optional<PrefKind> KeyKind(std::string_view key) {
  if (key == GameEnum::vehiclePurchased || key == GameEnum::isShareDone || key == "HELP" ||
      IsControlBindingKey(key))
    return PrefKind::kString;
  if (key == GameEnum::totalCoins || key == GameEnum::levelUnlocked || key == GameEnum::carIndex ||
      key == "handhelp" || key == "sessioncount" || key == "Rateclick" ||
      LevelOfStarsKey(key) > 0 || key == kTiltSteeringKey || key == kTiltSensitivityKey)
    return PrefKind::kInt;
  return std::nullopt;
}

}  // namespace tethered
