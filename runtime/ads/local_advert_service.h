#pragma once
// A rewarded-advert service that needs no network: a simulated load, then a full-screen card
// with a countdown that pays out when it runs to the end. Runs on unscaled time so a paused
// game (time scale 0) can still show it.
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"

namespace tethered {

class Button;
class Image;
class Text;

class LocalAdvertService : public AdvertService, public EngineSystem {
 public:
  static constexpr double kLoadSeconds = 2.0;   // from Init, and after each advert, to available
  static constexpr double kVideoSeconds = 5.0;  // countdown until the reward is earned
  static constexpr int kCardSortOrder = 10000;  // above every canvas of the game
  static constexpr size_t kMaxKeyLength = 256;

  explicit LocalAdvertService(Engine& engine);
  ~LocalAdvertService() override;

  // AdvertService
  void ValidateIntegration() override;
  void Init(std::string_view appKey) override;
  bool Initialized() const override { return initialized_; }
  int Subscribe(AdvertListener listener) override;
  void Unsubscribe(int id) override;
  bool IsRewardedAvailable() const override;
  void ShowRewarded() override;
  bool Showing() const override { return showing_; }
  void OnApplicationPause(bool paused) override;

  // EngineSystem
  void BeginFrame(Engine& engine) override;
  void EndFrame(Engine& engine) override;

  bool Paused() const { return paused_; }
  // The shown card's root, or null.
  GameObject* Card() const { return card_.root.get(); }
  static AdPlacement DefaultPlacement();

 private:
  using Notification = std::function<void(const AdvertListener&)>;
  struct CardParts {
    Ref<GameObject> root;
    Ref<Image> bar;
    Ref<Text> countdown;
    Ref<Text> closeLabel;
  };

  void Queue(Notification n) { queue_.push_back(std::move(n)); }
  void Deliver();
  void Advance(double unscaledDt);
  void BuildCard();
  void RefreshCard();
  void CloseCard();
  void FinishShow();
  void StartLoading();

  Engine& engine_;
  bool initialized_ = false;
  bool loading_ = false;
  double loadLeft_ = 0;
  bool available_ = false;
  bool showing_ = false;
  bool paused_ = false;
  bool rewardEarned_ = false;
  double watched_ = 0;  // unscaled seconds of the shown advert
  CardParts card_;
  std::deque<Notification> queue_;
  std::vector<std::pair<int, AdvertListener>> listeners_;
  int nextId_ = 0;
};

}  // namespace tethered
