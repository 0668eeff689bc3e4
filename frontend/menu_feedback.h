#pragma once
// What the menu tells the player beyond the pages' own rules: why a locked level or a vehicle
// too dear cannot be had, a celebration when one is had, coin counters that roll up, and
// browsing arrows dimmed at the ends.
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

// "Finish level 3 to unlock level 4".
std::string LevelLockedText(int level);

// On a level picture: a tap while it is locked says how to unlock it, with a sound.
class LockedLevelHint : public Component {
 public:
  int level = 1;
  bool WantsUpdate() const override { return false; }
  void OnPointerUp(const PointerEvent& e) override;
};

// Tells the player about a locked level: the note and the locked sound.
void SayLevelLocked(int level);

// The look of a button that cannot be pressed: not interactable, drawn at `kDimmed` alpha.
void SetButtonOpen(GameObject* button, bool open);

// Dims and disables a button while `open` says no (level selection's START on a locked level).
class DimWhenShut : public Component {
 public:
  Ref<GameObject> button;
  std::function<bool()> open;
  void LateUpdate() override;
};

// Dims and disables the previous arrow at the first item and the next arrow at the last.
class BrowseArrows : public Component {
 public:
  Ref<GameObject> previous, next;
  std::function<int()> index, count;
  static constexpr float kDimmed = 0.35f;
  void LateUpdate() override;
};

// Rolls a coin label up to a new, larger balance instead of jumping (smaller ones show at
// once), with a pop of `badge`. Whatever code writes the label's text gives the target.
class CoinRoll : public Component {
 public:
  Ref<Text> label;
  Ref<GameObject> badge;
  float time = 0.6f;  // seconds of unscaled time for a roll
  void LateUpdate() override;
  bool Rolling() const { return elapsed_ < time && to_ != from_; }

 private:
  std::string written_;
  long long shown_ = 0, from_ = 0, to_ = 0;
  float elapsed_ = 0;
  bool started_ = false;
};

// The main menu's fader picture. Its fades are the menu's own; what it shows is ours: the
// loading screen's colour at the game's first arrival (start-up flows on from the loading
// screen), a soft dimming for every return after, so the menu breathes instead of blinking out.
class FaderLook : public Component {
 public:
  static bool arrivedOnce;  // across scene loads: a level's return is no first arrival
  static constexpr Color kFirst{0.08f, 0.11f, 0.2f, 1};
  static constexpr Color kReturn{0, 0, 0, 0.35f};
  static Color Current() { return arrivedOnce ? kReturn : kFirst; }
  Ref<Image> fader;
  void LateUpdate() override;
};

// The garage's BUY: short of coins it says so and points at the shop; a purchase is
// celebrated. `BuyPressed` is called as the button is released, before the purchase runs.
class GarageFeedback : public Component {
 public:
  static constexpr Registered<GarageFeedback> _instance{};
  Ref<GameObject> shopButton;  // pops to show where coins come from
  Ref<Text> vehicleName;       // pops on a purchase
  static constexpr const char* kShortOfCoins = "Not enough coins: get more in the SHOP";

  void Awake() override { engine().Provide(refAs<GarageFeedback>()); }
  void BuyPressed();
  void LateUpdate() override;

 private:
  int watching_ = -1;   // the vehicle whose purchase is on its way
  float waitLeft_ = 0;  // seconds it may take (the dispatcher's delay)
};

}  // namespace tethered
