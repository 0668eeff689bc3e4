/*
 * Fills in the coin and star totals when the menu is enabled, runs the screen fade and keeps a
 * group of objects moving behind the page. Play sounds a click and leaves the page change to a
 * delayed call on the page handler.
 */
#include "frontend/menu.h"

#include "audio/audio_clip_manager.h"
#include "frontend/labels.h"
#include "level/game_manager.h"
#include "shell/level_stars.h"
#include "shell/page_handler.h"

namespace tethered {

void Menu::OnEnable() {
  PageHandler::Record(pageTypeEnum::menu);
  UpdateCoinText();
  UpdateStarText();
  FadeScreenIn();
}

void Menu::Start() { GameManager::cameFromMenu = true; }

void Menu::Update() {
  // Multiplying by the frame time gives 5 units a second along the group's own z axis at any frame
  // rate.
  if (auto* set = carsSet.get())
    set->transform().Translate({0, 0, 5.0f * static_cast<float>(engine().time().deltaTime)},
                               Space::Self);
}

void Menu::PlayClick() {
  AudioClipManager::PlaySlot(2);
  if (auto* pages = PageHandler::_instance.get()) pages->Invoke("Open_Upgrade", 0.2f);
}

void Menu::UpdateCoinText() { SetLabel(totalCoinsText, std::to_string(StoredCoins(engine()))); }

void Menu::UpdateStarText() {
  SetLabel(starTotalTxt, std::to_string(TotalStars(engine().Get<Prefs>())) + " / " +
                             std::to_string(kMostStars * LevelCount()));
}

void Menu::FadeScreenIn() {
  if (auto* fader = screenFader.get()) {
    fader->gameObject().SetActive(true);
    fader->CrossFadeAlpha(1, 0.5f, true);
  }
  // The fade up takes 0.5 of this 1 second, which leaves 0.5 before the fade out begins.
  Invoke("FadeScreenOut", 1.0f);
}

void Menu::FadeScreenOut() {
  if (auto* fader = screenFader.get()) fader->CrossFadeAlpha(0, 0.5f, true);
}

}  // namespace tethered
