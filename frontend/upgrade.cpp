/*
 * Runs the garage around one index, carIndex. A browse press makes the platform dip and schedules
 * the change, which moves the index, swaps the models and refreshes camera, price, details and
 * buttons. Ownership is a string with one character per vehicle, kept in the preferences and
 * copied into vehiclePurchasedStr, while the share vehicle has a stored flag of its own. A
 * purchase writes the preferences first and updates the copies only after that succeeds.
 */
#include "frontend/upgrade.h"

#include <algorithm>

#include "audio/audio_clip_manager.h"
#include "frontend/labels.h"
#include "shell/page_handler.h"

namespace tethered {

void Upgrade::OnEnable() {
  UpdateCoinText();
  PageHandler::Record(pageTypeEnum::upgrade);
  ChangeTruckDetails();
  Show(ShareBtn, false);
  Show(loading, false);
  if (auto* bar = loadingBar.get()) bar->fillAmount = 0;
}

void Upgrade::Start() {
  engine().Keep(std::static_pointer_cast<Upgrade>(shared_from_this()));
  Show(previousBtn, false);
  vehiclePurchasedStr = engine().Get<Prefs>().GetString(GameEnum::vehiclePurchased);
  if (auto* cam = mainCam.get()) {
    camInitPos = cam->transform().Position();
    camInitRotation = cam->transform().LocalEulerAngles();
  }
  // Has to come last: MayDrive reads the ownership string loaded above, and CheckCamZoom may send
  // the camera back to the pose just captured.
  ShowRememberedChoice();
}

// A '1' at position i means owned, so with "101" vehicles 0 and 2 pass. A position past the end of
// the string counts as not owned, and the share vehicle can still pass through its flag.
bool Upgrade::MayDrive(int i) {
  if (i < 0 || i >= kVehicleCount) return false;
  if (i < static_cast<int>(vehiclePurchasedStr.size()) && vehiclePurchasedStr[i] == '1')
    return true;
  return i == kShareVehicle && engine().Get<Prefs>().GetString(GameEnum::isShareDone) == "true";
}

void Upgrade::ShowRememberedChoice() {
  Prefs& prefs = engine().Get<Prefs>();
  if (!prefs.HasKey(GameEnum::carIndex)) return;
  const int k = prefs.GetInt(GameEnum::carIndex);
  if (k == carIndex) return;
  // The stored index is checked against the models in the scene as well as against ownership,
  // since it is about to index myCars.
  if (k < 0 || k >= Count() || !MayDrive(k)) {
    engine().Get<Log>().Warning("Upgrade: the stored \"carIndex\" " + std::to_string(k) +
                                " is no vehicle that may be driven; vehicle 0 is shown");
    return;
  }
  Show(myCars[carIndex], false);
  carIndex = k;
  Show(myCars[carIndex], true);
  // This jump can land anywhere, so both arrows are set outright, unlike a single step, which
  // touches only the ends. With 30 vehicles, index 29 shows Previous and hides Next.
  Show(previousBtn, carIndex > 0);
  Show(nextBtn, carIndex < Count() - 1);
  CheckCamZoom();
  CheckBuyBtn();
  ChangeTruckDetails();
  CheckShareBtn();
}

// Leaves the stored choice alone when the vehicle on show may not be driven, so merely browsing
// past a locked one never replaces it. An unchanged choice is not written again.
void Upgrade::RememberChoice() {
  Prefs& prefs = engine().Get<Prefs>();
  if (!MayDrive(carIndex)) return;
  if (prefs.HasKey(GameEnum::carIndex) && prefs.GetInt(GameEnum::carIndex) == carIndex) return;
  prefs.SetInt(GameEnum::carIndex, carIndex);
}

void Upgrade::UpdateCoinText() {
  totalCoins = StoredCoins(engine());
  SetLabel(totalCoinsText, std::to_string(totalCoins));
}

void Upgrade::ChangeTruckDetails() {
  if (vehiclePower.empty()) return;
  // Lists shorter than the catalogue (a scene that gave too few) leave their label alone.
  auto at = [&](const std::vector<std::string>& list) -> const std::string* {
    return carIndex >= 0 && carIndex < static_cast<int>(list.size()) ? &list[carIndex] : nullptr;
  };
  if (auto* s = at(vehiclePower)) SetLabel(truckPowerTxt, *s);
  if (auto* s = at(vehicleSpeed)) SetLabel(truckTorqueTxt, *s);
  if (auto* s = at(vehicleWeight)) SetLabel(truckWeightTxt, *s);
  if (auto* s = at(vehicleGrip)) SetLabel(truckChassisTxt, *s);
  if (carIndex >= 0 && carIndex < static_cast<int>(vehicleName.size()))
    SetLabel(vehicleNameTxt, vehicleName[carIndex]);
}

// The platform takes 0.4 to sink, so the swap at 0.5 comes just after it has turned to rise.
// Invoke takes the method by name, so a rename must change this string too.
void Upgrade::NextClick() {
  MoveBaseDown();
  Invoke("ChangeNextCar", 0.5f);
}

void Upgrade::PreviousClick() {
  MoveBaseDown();
  Invoke("ChangePreviousCar", 0.6f);
}

void Upgrade::ChangeNextCar() {
  // The end is tested when the change fires, not on the press, so a call that arrives with the
  // last vehicle already on show does nothing. An empty list stops here too, as 0 is not below -1.
  if (carIndex >= Count() - 1) return;
  ++carIndex;
  CheckCamZoom();
  Show(previousBtn, true);
  Show(myCars[carIndex], true);
  Show(myCars[carIndex - 1], false);
  if (carIndex == Count() - 1) Show(nextBtn, false);
  // CheckShareBtn must follow CheckBuyBtn, which sets Buy and Select from the ownership string
  // alone; the share rules then override them for vehicle 1.
  CheckBuyBtn();
  ChangeTruckDetails();
  CheckShareBtn();
}

void Upgrade::ChangePreviousCar() {
  if (carIndex <= 0) return;
  --carIndex;
  CheckCamZoom();
  Show(nextBtn, true);
  Show(myCars[carIndex], true);
  Show(myCars[carIndex + 1], false);
  if (carIndex == 0) Show(previousBtn, false);
  CheckBuyBtn();
  ChangeTruckDetails();
  CheckShareBtn();
}

void Upgrade::CheckBuyBtn() {
  vehicleCost = carIndex >= 0 && carIndex < static_cast<int>(vehicleCostArray.size())
                    ? vehicleCostArray[carIndex]
                    : 0;
  SetLabel(priceText, std::to_string(vehicleCost));
  CarUnlockCheck(carIndex);
}

// Shows exactly one of Select and Buy. It reads the copy in vehiclePurchasedStr, so that has to be
// brought up to date before the call.
bool Upgrade::CarUnlockCheck(int i) {
  // Characters past the end of a short stored string count as not owned.
  bool owned =
      i >= 0 && i < static_cast<int>(vehiclePurchasedStr.size()) && vehiclePurchasedStr[i] == '1';
  Show(selectBtn, owned);
  Show(buyBtn, !owned);
  return owned;
}

void Upgrade::CheckShareBtn() {
  if (carIndex == 1) {
    Show(ShareBtn, true);
    Show(buyBtn, false);
  } else {
    Show(ShareBtn, false);
  }
  // Once shared, vehicle 1 offers Select although its character in the ownership string may still
  // be '0'.
  if (engine().Get<Prefs>().GetString(GameEnum::isShareDone) == "true" && carIndex == 1) {
    Show(ShareBtn, false);
    Show(buyBtn, false);
    Show(selectBtn, true);
  }
}

void Upgrade::ShareClick() {
  engine().Get<Prefs>().SetString(GameEnum::isShareDone, "true");
  CheckShareBtn();
}

void Upgrade::BuyClick(int i) {
  if (i < 0 || i >= kVehicleCount) return;
  // Vehicle 1 comes only with the share; a dispatch that lands on it after a quick browse sells
  // nothing.
  if (i == kShareVehicle) return;
  Prefs& prefs = engine().Get<Prefs>();
  std::string chars = prefs.GetString(GameEnum::vehiclePurchased);
  // A second tap, or one dispatched after a browse, must not charge for a vehicle already owned.
  auto owned = [i](const std::string& s) { return i < static_cast<int>(s.size()) && s[i] == '1'; };
  // Either copy saying owned stops the sale. The stored string then replaces the one in memory,
  // and the buttons follow it.
  if (owned(chars) || owned(vehiclePurchasedStr)) {
    vehiclePurchasedStr = chars;
    CarUnlockCheck(i);
    return;
  }
  // A balance equal to the cost is enough and leaves 0.
  if (totalCoins < vehicleCost) return;
  // A string stored shorter by hand or by an older build is padded before it is written.
  if (static_cast<int>(chars.size()) < kVehicleCount) chars.resize(kVehicleCount, '0');
  chars[i] = '1';
  // Ownership and balance together: a kill between two writes would hand the vehicle out free.
  const int left = totalCoins - vehicleCost;
  if (!prefs.SetAll({{std::string(GameEnum::vehiclePurchased), chars},
                     {std::string(GameEnum::totalCoins), left}}))
    return;
  // Reached only when both values were stored. After a failed write the fields and labels stay as
  // they were, so the screen still shows the old balance.
  vehiclePurchasedStr = prefs.GetString(GameEnum::vehiclePurchased);
  totalCoins = left;
  UpdateCoinText();
  CarUnlockCheck(i);
}

void Upgrade::SelectClick() {
  AudioClipManager::PlaySlot(1);
  if (auto* pages = PageHandler::_instance.get()) pages->Open_LevelSelection();
}

// ---------------------------------------------------------------- presentation

void Upgrade::MoveBaseDown() {
  // The dip to -500 hands over to MoveBaseUp, which settles at -463. The completion target is
  // named because the tween runs on the platform, while the method belongs to this object.
  if (auto* base = baseObject.get())
    tween::MoveTo(*base, {{"y", -500},
                          {"time", 0.4},
                          {"islocal", true},
                          {"oncomplete", "MoveBaseUp"},
                          {"onCompleteTarget", &gameObject()},
                          {"easetype", tween::Ease::easeOutSine}});
}

void Upgrade::MoveBaseUp() {
  if (auto* base = baseObject.get())
    tween::MoveTo(
        *base,
        {{"y", -463}, {"time", 0.4}, {"islocal", true}, {"easetype", tween::Ease::easeOutSine}});
}

void Upgrade::CheckCamZoom() {
  // The zoom-out list counts vehicles from 1, as the "n/count" label does: carIndex 5 gives 6,
  // which is listed, so the camera pulls back.
  const int n = carIndex + 1;
  if (auto* cam = mainCam.get()) {
    bool far =
        std::find(zoomOutIndexArray.begin(), zoomOutIndexArray.end(), n) != zoomOutIndexArray.end();
    if (far) {
      tween::MoveTo(*cam,
                    {{"x", -5}, {"y", 16}, {"z", 29}, {"time", time}, {"easetype", effectType}});
      tween::RotateTo(*cam,
                      {{"x", 10}, {"y", -180}, {"z", 0}, {"time", time}, {"easetype", effectType}});
    } else {
      tween::MoveTo(*cam, {{"position", camInitPos}, {"time", time}, {"easetype", effectType}});
      tween::RotateTo(*cam,
                      {{"rotation", camInitRotation}, {"time", time}, {"easetype", effectType}});
    }
  }
  SetLabel(currentCarDisplayTxt, std::to_string(n) + "/" + std::to_string(Count()));
}

// ---------------------------------------------------------------- hand hint

void UpgradeHandHelp::Start() {
  GameObject* hint = handHelpObj.get();
  if (!hint) return;
  if (GameObject* hand = hint->Child(0)) handImg = hand->ref();
  hint->SetActive(false);
  // The hint is already hidden by now, so a return visit leaves it that way.
  if (engine().Get<Prefs>().HasKey("handhelp")) return;
  hint->SetActive(true);
  // Stored as soon as the hint appears, not when it hides, so leaving the page early still counts
  // as having seen it.
  engine().Get<Prefs>().SetInt("handhelp", 1);
  if (auto* hand = handImg.get())
    tween::ScaleTo(*hand, {{"x", 0.8},
                           {"y", 0.8},
                           {"time", 0.5},
                           {"looptype", tween::LoopType::pingPong},
                           {"easetype", tween::Ease::linear}});
  Invoke("HideHand", 5.0f);
}

void UpgradeHandHelp::HideHand() { Show(handHelpObj, false); }

}  // namespace tethered
