#include "frontend/settings_brix.h"

#include "frontend/labels.h"
#include "platform/audio.h"
#include "shell/page_handler.h"

namespace tethered {

Ref<SettingsBrix> SettingsBrix::_instance;

void SettingsBrix::Start() {
  _instance = refAs<SettingsBrix>();
  CheckSound();
}

void SettingsBrix::OnEnable() {
  UpdateCoinText();
  PageHandler::Record(pageTypeEnum::settings);
}

void SettingsBrix::CheckSound() {
  if (soundValue == 1) {
    if (auto* b = soundBtn.get()) b->picture = soundOn;
    engine().audio().SetListenerVolume(1.0f);
    soundValue = 0;
  } else if (soundValue == 0) {
    if (auto* b = soundBtn.get()) b->picture = soundOff;
    engine().audio().SetListenerVolume(0.0f);
    soundValue = 1;
  }
}

void SettingsBrix::UpdateCoinText() { SetLabel(coinsText, std::to_string(StoredCoins(engine()))); }

}  // namespace tethered
