/*
 * Connects the game to the advertising service and passes traffic both ways. Start registers one
 * bridge, initialises the service and subscribes a set of handlers; OnDestroy undoes the
 * subscription and the registration. Requests go out through showreward and OnApplicationPause,
 * while notifications come back through the handlers. Of those, the earned reward is passed on to
 * AdManager and the others just write a log line.
 */
#include "ads/ad_service_bridge.h"

#include "shell/ad_manager.h"

namespace tethered {

void AdServiceBridge::Awake() {
  // The service keeps calling this component, and every scene reaches it: it stays.
  engine().DontDestroyOnLoad(gameObject());
}

void AdServiceBridge::Start() {
  // Passes when no bridge is registered yet, or when the registered one is this.
  if (_instance && _instance.get() != this) {
    // The service is started once; a copy of the bridge (a scene placed twice) stands down.
    engine().Get<Log>().Warning("a second AdServiceBridge was removed; the first stays in charge");
    engine().Destroy(*this);
    // Leaving here keeps the copy from registering itself or subscribing, so its subscription_
    // stays 0.
    return;
  }
  engine().Provide(refAs<AdServiceBridge>());
  AdvertService& ads = Adverts(engine());
  ads.ValidateIntegration();
  // appKey is read here, so it must be filled in before Start runs.
  ads.Init(appKey);

  // Handlers hold the bridge weakly, so a late notification never reaches a dead component.
  Ref<AdServiceBridge> self = refAs<AdServiceBridge>();
  AdvertListener l;
  l.rewarded = [self](const AdPlacement& p) {
    if (auto* b = self.get()) b->OnRewardEarned(p);
  };
  l.opened = [self] {
    if (auto* b = self.get()) b->OnAdvertOpened();
  };
  l.closed = [self] {
    if (auto* b = self.get()) b->OnAdvertClosed();
  };
  l.started = [self] {
    if (auto* b = self.get()) b->OnAdvertStarted();
  };
  l.ended = [self] {
    if (auto* b = self.get()) b->OnAdvertEnded();
  };
  l.clicked = [self](const AdPlacement& p) {
    if (auto* b = self.get()) b->OnAdvertClicked(p);
  };
  l.availabilityChanged = [self](bool available) {
    if (auto* b = self.get()) b->OnAvailabilityChanged(available);
  };
  l.showFailed = [self](const AdError& e) {
    if (auto* b = self.get()) b->OnShowFailed(e);
  };
  l.initCompleted = [self] {
    if (auto* b = self.get()) b->OnInitCompleted();
  };
  subscription_ = ads.Subscribe(std::move(l));
}

void AdServiceBridge::OnDestroy() {
  // Zero means no subscription, as in a copy that stood down in Start.
  if (subscription_) Adverts(engine()).Unsubscribe(subscription_);
  subscription_ = 0;
  // A copy being destroyed must not clear the registration of the bridge that stays.
  if (_instance.get() == this) _instance.reset();
}

void AdServiceBridge::Say(const std::string& line) {
  engine().Get<Log>().Game(LogLevel::Info, line);
}

void AdServiceBridge::showreward() {
  Say("showreward");
  AdvertService& ads = Adverts(engine());
  if (ads.IsRewardedAvailable()) {
    // No reward is given here; it comes later, if at all, through OnRewardEarned.
    ads.ShowRewarded();
    return;
  }
  Say("rewarded video not available");
  // The trace still shows that the player asked and that nothing came.
  engine().Get<EventLog>().Emit("advert", {{"what", "requested"}});
  engine().Get<EventLog>().Emit("advert", {{"what", "unavailable"}});
}

// The window's pause and resume callbacks reach this through _instance, with true and then false.
void AdServiceBridge::OnApplicationPause(bool paused) {
  Adverts(engine()).OnApplicationPause(paused);
}

void AdServiceBridge::OnRewardEarned(const AdPlacement& placement) {
  if (AdManager* manager = AdManager::Instance())
    manager->OnRewardedEarned();
  else
    engine().Get<Log>().Error("reward earned but there is no AdManager");
  // The placement's amount and name are only logged; AdManager is not given them.
  Say("rewarded: " + std::to_string(placement.rewardAmount) + " " + placement.rewardName);
}

void AdServiceBridge::OnAdvertOpened() { Say("rewarded video opened"); }
void AdServiceBridge::OnAdvertClosed() { Say("rewarded video closed"); }
void AdServiceBridge::OnAdvertStarted() { Say("rewarded video started"); }
void AdServiceBridge::OnAdvertEnded() { Say("rewarded video ended"); }
void AdServiceBridge::OnAdvertClicked(const AdPlacement& placement) {
  Say("rewarded video clicked: " + placement.placementName);
}
void AdServiceBridge::OnAvailabilityChanged(bool available) {
  // The std::string is needed because two character pointers cannot be joined with +.
  Say(std::string("rewarded video available: ") + (available ? "true" : "false"));
}
void AdServiceBridge::OnShowFailed(const AdError& error) {
  Say("rewarded video show failed: " + std::to_string(error.code) + " " + error.description);
}
void AdServiceBridge::OnInitCompleted() { Say("advert service initialised"); }

}  // namespace tethered
