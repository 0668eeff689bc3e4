/*
 * Counts a start in the preferences, shows the loading image and, a second later, loads the next
 * scene from a coroutine. The first instance survives scene loads; a later one destroys itself.
 * The other methods pass rewarded adverts to the bridge and store links to OpenLink.
 */
#include "shell/ad_manager.h"

#include <limits>

#include "ads/ad_service_bridge.h"
#include "platform/links.h"

namespace tethered {

AdManager* AdManager::Instance() { return FindInstance<AdManager>(); }

void AdManager::Awake() {
  if (_instance && _instance.get() != this) {
    // Only the first one lives.
    engine().Destroy(gameObject());
    // Without this return a duplicate would raise sessioncount again and start a second scene
    // load.
    return;
  }
  engine().Provide(refAs<AdManager>());
  engine().DontDestroyOnLoad(gameObject());
  Prefs& prefs = engine().Get<Prefs>();
  if (prefs.GetInt("sessioncount") == 0) prefs.SetInt("sessioncount", 0);
  if (prefs.GetInt("Rateclick") == 0) prefs.SetInt("Rateclick", 0);
  int sessions = prefs.GetInt("sessioncount");
  // Saturate rather than overflow after two billion starts.
  if (sessions < std::numeric_limits<int>::max()) prefs.SetInt("sessioncount", sessions + 1);
  CallMenu();
}

void AdManager::CallMenu() {
  if (auto* image = loadingimage.get()) image->SetActive(true);
  StartRoutine(callnextscene());
}

Routine AdManager::callnextscene() {
  // Gives the loading image a second on screen before the scene changes.
  co_await WaitForSeconds{1.0f};
  engine().LoadScene(nextScene);
}

void AdManager::ShowRewarded() {
  if (auto* bridge = AdServiceBridge::_instance.get()) {
    bridge->showreward();
    return;
  }
  // The button has granted its bonus already; only the advert is missing.
  engine().Get<Log>().Error("AdManager: no advert bridge has started; no rewarded advert shown");
}

void AdManager::OnRewardedEarned() {
  if (rewardnum == 14) CallMenu();
}

void AdManager::RateUS() {
  OpenLink(engine(), StoreDetailsUrl(PackageName));
  engine().Get<Prefs>().SetInt("Rateclick", 1);
}

void AdManager::MoreGames() { OpenLink(engine(), MakerStoreUrl(&engine().Get<Log>())); }

}  // namespace tethered
