#pragma once
// Switches the menu scene's pages, its two 3D backdrops and the menu music.
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

enum class pageTypeEnum {
  menu = 0,
  settings = 1,
  upgrade = 2,
  levelselection = 3,
  levelcomplete = 4,
  ingame = 5
};

class PageHandler : public Component {
 public:
  static constexpr Registered<PageHandler> _instance{};
  // Records a page's type when the page navigation is live.
  static void Record(pageTypeEnum type);

  pageTypeEnum pageType = pageTypeEnum::menu;
  Ref<GameObject> menuPage, upgradePage, levelSelectionPage, storePage, settingsPages;
  Ref<GameObject> menuEnvironment, upgradeEnvironment;
  Ref<Component> playerCamera;  // the menu's player camera (a camera component)
  ClipRef MenuSound;

  void Awake() override;
  void Start() override;
  bool WantsUpdate() const override { return false; }

  void Open_Menu();
  void Open_Upgrade();
  void Open_LevelSelection();
  void Open_Store();
  void Close_Store();
  void Open_Settings();
  void Close_Settings();

  TETHERED_OPERATIONS(PageHandler, {"Open_Menu", &PageHandler::Open_Menu},
                      {"Open_Upgrade", &PageHandler::Open_Upgrade},
                      {"Open_LevelSelection", &PageHandler::Open_LevelSelection},
                      {"Open_Store", &PageHandler::Open_Store},
                      {"Close_Store", &PageHandler::Close_Store},
                      {"Open_Settings", &PageHandler::Open_Settings},
                      {"Close_Settings", &PageHandler::Close_Settings})

 private:
  void MenuEnvironment();
  void GarageEnvironment();
};

// Stores the four progress keys' first values, leaving any key that exists untouched.
void StoreFirstRunDefaults(Prefs& prefs);

}  // namespace tethered
