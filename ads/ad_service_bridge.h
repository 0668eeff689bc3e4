#pragma once
// The game's side of the advertising service: starts it once, asks it for rewarded adverts and
// hears its notifications. Lives for the whole run; `_instance` is reached from every scene.
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

class AdServiceBridge : public Component {
 public:
  static constexpr Registered<AdServiceBridge> _instance{};

  std::string appKey;  // the service's application key, filled from AdAppKeySetting()

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  bool WantsUpdate() const override { return false; }

  // Shows a rewarded advert when one is available; otherwise nothing happens.
  void showreward();
  // The window loop calls this when the application goes to the background and back.
  void OnApplicationPause(bool paused);

  // The service's notifications.
  void OnRewardEarned(const AdPlacement& placement);
  void OnAdvertOpened();
  void OnAdvertClosed();
  void OnAdvertStarted();
  void OnAdvertEnded();
  void OnAdvertClicked(const AdPlacement& placement);
  void OnAvailabilityChanged(bool available);
  void OnShowFailed(const AdError& error);
  void OnInitCompleted();

  TETHERED_OPERATIONS(AdServiceBridge, {"showreward", &AdServiceBridge::showreward})

 private:
  void Say(const std::string& line);
  int subscription_ = 0;
};

}  // namespace tethered
