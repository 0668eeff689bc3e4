/*
 * Switches between the menu scene's five pages. Each Open_ method shows its own page and hides the
 * other four; the menu and upgrade pages also change the backdrop and the camera. Awake fills in
 * missing preferences, then opens the menu, or the upgrade page when a level-complete or
 * level-fail flag is set. Record keeps the page type that Close_Store later uses to choose where
 * to return.
 */
#include "shell/page_handler.h"

#include "audio/audio_clip_manager.h"
#include "level/game_manager.h"
#include "shell/game_enum.h"

namespace tethered {

namespace {
// Pages report each showing to the event trace; backdrops do not.
void Show(const Ref<GameObject>& o, bool shown, bool isPage = true) {
  auto* p = o.get();
  if (!p) return;
  // Read before SetActive, which would make the page look already shown. Showing an open page
  // again therefore emits no event.
  bool appears = shown && !p->ActiveSelf();
  p->SetActive(shown);
  if (appears && isPage) p->engine().Get<EventLog>().Emit("page", {{"name", p->Name()}});
}
}  // namespace

// Fills only absent keys, so existing progress is kept: a store with 500 coins but no isShareDone
// gains just the "false".
void StoreFirstRunDefaults(Prefs& prefs) {
  if (!prefs.HasKey(GameEnum::totalCoins)) prefs.SetInt(GameEnum::totalCoins, 0);
  if (!prefs.HasKey(GameEnum::vehiclePurchased))
    prefs.SetString(GameEnum::vehiclePurchased, kFirstOwnership);
  if (!prefs.HasKey(GameEnum::levelUnlocked)) prefs.SetInt(GameEnum::levelUnlocked, 1);
  if (!prefs.HasKey(GameEnum::isShareDone)) prefs.SetString(GameEnum::isShareDone, "false");
}

void PageHandler::Record(pageTypeEnum type) {
  if (auto* p = _instance.get()) p->pageType = type;
}

void PageHandler::Awake() {
  StoreFirstRunDefaults(engine().Get<Prefs>());
  engine().Provide(refAs<PageHandler>());
  if (!LevelComplete::isLevelComplete && !LevelFail::isLevelFail) {
    Open_Menu();
  } else {
    Open_Upgrade();
    LevelComplete::isLevelComplete = false;
  }
}

void PageHandler::Start() { AudioClipManager::PlaySlot(0); }

void PageHandler::Open_Menu() {
  Show(menuPage, true);
  Show(upgradePage, false);
  Show(levelSelectionPage, false);
  Show(storePage, false);
  Show(settingsPages, false);
  if (auto* sounds = AudioClipManager::Instance()) {
    // Slot 0 must exist before MenuSound is put there; a list that already has entries keeps the
    // rest.
    if (sounds->Sounds.empty()) sounds->Sounds.resize(1);
    sounds->Sounds[0] = MenuSound;
    sounds->Play(0);
  }
  MenuEnvironment();
}

void PageHandler::Open_Upgrade() {
  Show(menuPage, false);
  Show(upgradePage, true);
  Show(levelSelectionPage, false);
  Show(storePage, false);
  Show(settingsPages, false);
  GarageEnvironment();
}

// Leaves the backdrop and camera as the previous page set them.
void PageHandler::Open_LevelSelection() {
  Show(levelSelectionPage, true);
  Show(upgradePage, false);
  Show(storePage, false);
  Show(settingsPages, false);
  Show(menuPage, false);
}

void PageHandler::Open_Store() {
  Show(storePage, true);
  Show(upgradePage, false);
  Show(levelSelectionPage, false);
  Show(menuPage, false);
  Show(settingsPages, false);
}

// Returns through the full Open_ method, so going back to the menu also plays its sound again and
// restores its backdrop.
void PageHandler::Close_Store() {
  switch (pageType) {
    case pageTypeEnum::upgrade:
      Open_Upgrade();
      break;
    case pageTypeEnum::levelselection:
      Open_LevelSelection();
      break;
    case pageTypeEnum::settings:
      Open_Settings();
      break;
    case pageTypeEnum::menu:
      Open_Menu();
      break;
    default:
      break;  // no page to return to: the store stays open
  }
}

void PageHandler::Open_Settings() {
  Show(settingsPages, true);
  Show(menuPage, false);
  Show(upgradePage, false);
  Show(levelSelectionPage, false);
  Show(storePage, false);
}

// Shows the menu directly instead of through Open_Menu, so the sound is not restarted.
// Open_Settings has already hidden the upgrade and level selection pages.
void PageHandler::Close_Settings() {
  Show(menuPage, true);
  Show(settingsPages, false);
  Show(storePage, false);
}

void PageHandler::MenuEnvironment() {
  if (auto* cam = playerCamera.get()) cam->SetEnabled(true);
  Show(menuEnvironment, true, false);
  Show(upgradeEnvironment, false, false);
}

void PageHandler::GarageEnvironment() {
  if (auto* cam = playerCamera.get()) cam->SetEnabled(false);
  Show(menuEnvironment, false, false);
  Show(upgradeEnvironment, true, false);
}

}  // namespace tethered
