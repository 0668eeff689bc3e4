/*
 * Turns a button's name into an action in two steps. StringName remembers the name, shrinks the
 * selected object, plays a clip and schedules ButtonClick, which compares the name with a fixed
 * chain and calls the component concerned. Components are looked up when the action runs, not when
 * the button is pressed, and a missing one is skipped.
 */
#include "shell/ui_input_handler.h"

#include "audio/audio_clip_manager.h"
#include "frontend/settings_brix.h"
#include "frontend/store.h"
#include "frontend/upgrade.h"
#include "level/game_manager.h"
#include "platform/ui.h"
#include "shell/ad_manager.h"
#include "shell/page_handler.h"

namespace tethered {

namespace {
constexpr float kDispatchDelay = 0.4f;
constexpr std::string_view kLogOnly[] = {"Achievement", "FreeGift",     "Rate",      "Share",
                                         "2xCoins",     "LeaderBoard",  "PromoCode", "LevelFail",
                                         "GShare",      "LevelComplete"};
}  // namespace

void UIInputHandler::StringName(const std::string& name) {
  buttonName = name;
  // Invoke finds its target by this string, so it has to match an entry in the header's
  // TETHERED_OPERATIONS.
  Invoke("ButtonClick", kDispatchDelay);
  GameObject* selected = engine().Get<UISystem>().CurrentSelected();
  // With nothing selected the reference is emptied: the shrink and the Release are skipped, but
  // the action and the sound still follow.
  pressedButton = selected ? selected->ref() : Ref<GameObject>();
  if (auto* b = pressedButton.get()) {
    tween::ScaleTo(*b, {{"x", 0.8},
                        {"y", 0.8},
                        {"time", 0.05},
                        {"easetype", effectType},
                        {"IgnoreTimeScale", true}});
    Invoke("Release", 0.1f);
  }
  AudioClipManager::PlaySlot(2);
}

void UIInputHandler::Release() {
  // Resolved again because the object may have gone in the 0.1 s since the press.
  if (auto* b = pressedButton.get())
    tween::ScaleTo(
        *b, {{"x", 1}, {"y", 1}, {"time", 0}, {"easetype", effectType}, {"IgnoreTimeScale", true}});
}

void UIInputHandler::ButtonClick() {
  if (buttonName.empty()) return;
  const std::string& n = buttonName;
  PageHandler* pages = PageHandler::_instance.get();
  // Takes a PageHandler method, so the null check stands in one place for all page buttons.
  auto page = [&](void (PageHandler::*op)()) {
    if (pages) (pages->*op)();
  };
  if (n == "Play")
    page(&PageHandler::Open_Upgrade);
  else if (n == "Back")
    page(&PageHandler::Open_Menu);
  else if (n == "BackBtn")
    page(&PageHandler::Open_Upgrade);
  else if (n == "CarSelect")
    page(&PageHandler::Open_LevelSelection);
  else if (n == "Store")
    page(&PageHandler::Open_Store);
  else if (n == "StoreClose")
    page(&PageHandler::Close_Store);
  else if (n == "SettingsOpen")
    page(&PageHandler::Open_Settings);
  else if (n == "SettingsClose")
    page(&PageHandler::Close_Settings);
  else if (n == "NextCar") {
    if (auto* u = Upgrade::_instance.get()) u->NextClick();
  } else if (n == "PreviousCar") {
    if (auto* u = Upgrade::_instance.get()) u->PreviousClick();
  } else if (n == "CarBuy") {
    if (auto* u = Upgrade::_instance.get()) u->BuyClick(u->carIndex);
  } else if (n == "WatchVideo200") {
    Store::AddCoins(200);
    if (auto* ads = AdManager::Instance()) ads->ShowRewarded();
  } else if (n == "Sound") {
    if (auto* s = SettingsBrix::_instance.get()) s->CheckSound();
  } else if (n == "MoreGames") {
    MoreGames();
  } else if (n == "Home") {
    // The loading object is shown when there is one; the menu scene is asked for either way.
    if (auto* gm = GameManager::_instance.get())
      if (auto* loading = gm->loading.get()) loading->SetActive(true);
    engine().LoadScene("MainMenu");
  } else {
    // Names listed here are only logged, and a name found nowhere is dropped without a word.
    for (auto name : kLogOnly)
      if (n == name) engine().Get<Log>().Game(LogLevel::Info, "UIInputHandler: " + n);
  }
}

void UIInputHandler::MoreGames() {
  if (auto* ads = AdManager::Instance()) ads->MoreGames();
}

}  // namespace tethered
