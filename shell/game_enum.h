#pragma once
// Names of the progress keys of the preferences store.
#include <optional>
#include <string_view>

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

// The type of each key the game stores; nullopt for keys it does not know.
enum class PrefKind { kInt, kString };
inline std::optional<PrefKind> KeyKind(std::string_view key) {
  if (key == GameEnum::vehiclePurchased || key == GameEnum::isShareDone || key == "HELP")
    return PrefKind::kString;
  if (key == GameEnum::totalCoins || key == GameEnum::levelUnlocked || key == GameEnum::carIndex ||
      key == "handhelp" || key == "sessioncount" || key == "Rateclick")
    return PrefKind::kInt;
  return std::nullopt;
}

}  // namespace tethered
