#pragma once
// The garage: browsing the 30 vehicles on the turntable, buying with coins, the share unlock
// and selecting the vehicle to drive.
#include <array>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace tethered {

class Upgrade : public Component {
 public:
  // Kept strongly: the level scene reads `carIndex` after the menu scene is gone.
  static constexpr KeptRegistered<Upgrade> _instance{};

  std::vector<Ref<GameObject>> myCars;
  int carIndex = 0;
  Ref<GameObject> nextBtn, previousBtn, selectBtn, buyBtn, ShareBtn;
  Ref<Text> priceText;
  int vehicleCost = 0;
  std::vector<int> vehicleCostArray;
  Ref<Text> totalCoinsText;
  int totalCoins = 0;
  std::string vehiclePurchasedStr;
  Ref<GameObject> loading;
  Ref<Image> loadingBar;
  Ref<Text> truckPowerTxt, truckTorqueTxt, truckWeightTxt, truckChassisTxt, vehicleNameTxt;
  std::vector<std::string> vehiclePower = {"410 HP", "460 HP", "510 HP", "310 HP", "450 HP",
                                           "510 HP", "480 HP", "540 HP", "680 HP", "476 HP"};
  std::vector<std::string> vehicleSpeed, vehicleWeight, vehicleGrip;
  // The vehicle names by index, from the vehicle record (the scene fills them at creation).
  std::vector<std::string> vehicleName;

  // Presentation.
  Ref<GameObject> mainCam;
  Vec3 camInitPos;
  Vec3 camInitRotation;
  static constexpr std::array<int, 9> zoomOutIndexArray = {6, 7, 9, 10, 14, 19, 23, 27, 30};
  tween::Ease effectType = tween::Ease::easeInQuint;
  float time = 0.8f;
  Ref<Text> currentCarDisplayTxt;
  Ref<GameObject> baseObject;

  void OnEnable() override;
  void Start() override;
  bool WantsUpdate() const override { return false; }

  void NextClick();
  void PreviousClick();
  void BuyClick(int _index);
  bool CarUnlockCheck(int _index);
  void CheckBuyBtn();
  void UpdateCoinText();
  void ShareClick();
  void SelectClick();
  // Whether vehicle i may be driven: owned, or the share vehicle once shared.
  bool MayDrive(int i);
  // Stores the vehicle on show as the one chosen, for the next visit and the next run.
  void RememberChoice();

  void MoveBaseDown();
  void MoveBaseUp();
  void CheckCamZoom();

  TETHERED_OPERATIONS(
      Upgrade, {"NextClick", &Upgrade::NextClick}, {"PreviousClick", &Upgrade::PreviousClick},
      {"ChangeNextCar", &Upgrade::ChangeNextCar},
      {"ChangePreviousCar", &Upgrade::ChangePreviousCar}, {"CheckBuyBtn", &Upgrade::CheckBuyBtn},
      {"UpdateCoinText", &Upgrade::UpdateCoinText}, {"ShareClick", &Upgrade::ShareClick},
      {"SelectClick", &Upgrade::SelectClick}, {"MoveBaseDown", &Upgrade::MoveBaseDown},
      {"MoveBaseUp", &Upgrade::MoveBaseUp}, {"CheckCamZoom", &Upgrade::CheckCamZoom})

 private:
  void ChangeNextCar();
  void ChangePreviousCar();
  void CheckShareBtn();
  void ChangeTruckDetails();
  void ShowRememberedChoice();
  int Count() const { return static_cast<int>(myCars.size()); }
};

// The garage's hand hint, shown once per installation.
class UpgradeHandHelp : public Component {
 public:
  Ref<GameObject> handHelpObj;
  Ref<GameObject> handImg;

  void Start() override;
  bool WantsUpdate() const override { return false; }
  void HideHand();

  TETHERED_OPERATIONS(UpgradeHandHelp, {"HideHand", &UpgradeHandHelp::HideHand})
};

}  // namespace tethered
