/*
 * Shows the stored balance each time the page is enabled, and flips the listener volume between
 * full and silent.
 */
#include "frontend/settings_brix.h"

#include "frontend/labels.h"
#include "platform/audio.h"
#include "shell/page_handler.h"

namespace tethered {

void SettingsBrix::Start() {
  engine().Provide(refAs<SettingsBrix>());
  // soundValue begins at 1, so this first call switches sound on and leaves 0, and the next call
  // mutes.
  CheckSound();
}

void SettingsBrix::OnEnable() {
  UpdateCoinText();
  PageHandler::Record(pageTypeEnum::settings);
}

void SettingsBrix::CheckSound() {
  if (soundValue == 1) {
    if (auto* b = soundBtn.get()) b->picture = soundOn;
    engine().Get<AudioSystem>().SetListenerVolume(1.0f);
    soundValue = 0;
  } else if (soundValue == 0) {
    if (auto* b = soundBtn.get()) b->picture = soundOff;
    engine().Get<AudioSystem>().SetListenerVolume(0.0f);
    soundValue = 1;
  }
}

void SettingsBrix::UpdateCoinText() { SetLabel(coinsText, std::to_string(StoredCoins(engine()))); }

}  // namespace tethered
