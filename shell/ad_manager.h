#pragma once
// The one persistent manager of the start-up scene: counts the start, shows the loading image
// and opens the menu scene; also the game's side of rewarded adverts and store links.
#include <string>

#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

class AdManager : public Component {
 public:
  static constexpr Registered<AdManager> _instance{};
  // `_instance`, found among the loaded objects when empty or destroyed.
  static AdManager* Instance();

  Ref<GameObject> loadingimage;
  std::string PackageName;
  int rewardnum = 0;
  int nextScene = 1;  // build index loaded after the loading image; the menu unless testing

  void Awake() override;
  bool WantsUpdate() const override { return false; }

  void CallMenu();
  void callbonus() { CallMenu(); }
  Routine callnextscene();

  void ShowRewarded();
  void OnRewardedEarned();
  void RateUS();
  void MoreGames();

  TETHERED_OPERATIONS(AdManager, {"CallMenu", &AdManager::CallMenu},
                      {"callbonus", &AdManager::callbonus},
                      {"ShowRewarded", &AdManager::ShowRewarded},
                      {"OnRewardedEarned", &AdManager::OnRewardedEarned},
                      {"RateUS", &AdManager::RateUS}, {"MoreGames", &AdManager::MoreGames})
};

}  // namespace tethered
