#pragma once
// Names of the four progress keys of the preferences store.
#include <string_view>

namespace tethered {

struct GameEnum {
  static constexpr std::string_view totalCoins = "totalCoins";
  static constexpr std::string_view vehiclePurchased = "vehiclePurchased";
  static constexpr std::string_view levelUnlocked = "levelUnlocked";
  static constexpr std::string_view isShareDone = "isShareDone";
};

// The ownership string of a fresh installation: only vehicle 0 owned.
inline constexpr std::string_view kFirstOwnership = "100000000000000000000000000000";
inline constexpr int kVehicleCount = 30;
// The vehicle unlocked by the garage's share button; never sold for coins.
inline constexpr int kShareVehicle = 1;
inline constexpr int kLevelCount = 25;

}  // namespace tethered
