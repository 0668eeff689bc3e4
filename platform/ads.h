#pragma once
// The advertising mediation service: rewarded adverts shown full-screen, with notifications
// delivered on the main thread during frames (never from inside the call that caused them).
#include <functional>
#include <string>
#include <string_view>

namespace tethered {

class Engine;
class Log;

// Where a rewarded advert was shown and what it pays.
struct AdPlacement {
  std::string placementName;
  std::string rewardName;
  int rewardAmount = 0;
};

struct AdError {
  int code = 0;
  std::string description;
};

// The notifications a listener may take; empty handlers are skipped.
struct AdvertListener {
  std::function<void(const AdPlacement&)> rewarded;  // once per earned reward
  std::function<void()> opened;
  std::function<void()> closed;
  std::function<void()> started;
  std::function<void()> ended;
  std::function<void(const AdPlacement&)> clicked;
  std::function<void(bool available)> availabilityChanged;
  std::function<void(const AdError&)> showFailed;
  std::function<void()> initCompleted;
};

class AdvertService {
 public:
  virtual ~AdvertService() = default;
  // Writes a diagnostic of the integration to the debug log.
  virtual void ValidateIntegration() = 0;
  // Once; afterwards the service loads rewarded adverts by itself. An empty or malformed key
  // leaves it unavailable, with a warning.
  virtual void Init(std::string_view appKey) = 0;
  virtual bool Initialized() const = 0;
  // Returns an id for Unsubscribe. Listeners added during a delivery hear from the next one.
  virtual int Subscribe(AdvertListener listener) = 0;
  virtual void Unsubscribe(int id) = 0;
  // True only when an advert can be shown now.
  virtual bool IsRewardedAvailable() const = 0;
  // Shows one on the default placement; the caller does not wait for it.
  virtual void ShowRewarded() = 0;
  virtual bool Showing() const = 0;
  // The application went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool paused) = 0;
};

// The engine's advertising service, created on first use.
AdvertService& Adverts(Engine& engine);

// The application key: $TETHERED_AD_APP_KEY, else "appKey" of assets/settings/ads.json; empty
// when neither is set. A malformed settings file is reported to `log` (or the current engine's).
std::string AdAppKeySetting(Log* log = nullptr);

}  // namespace tethered
