#pragma once
// The settings page: the balance and one switch for all sound, through the listener volume.
#include <string>

#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class SettingsBrix : public Component {
 public:
  static constexpr Registered<SettingsBrix> _instance{};

  Ref<Text> coinsText;
  int soundValue = 1;  // what the next toggle does: 1 switches sound on, 0 off
  Ref<Image> soundBtn;
  std::string soundOn = "sound_on";
  std::string soundOff = "sound_off";

  void Start() override;
  void OnEnable() override;
  bool WantsUpdate() const override { return false; }

  void CheckSound();
  void UpdateCoinText();

  TETHERED_OPERATIONS(SettingsBrix, {"CheckSound", &SettingsBrix::CheckSound},
                      {"UpdateCoinText", &SettingsBrix::UpdateCoinText})
};

}  // namespace tethered
