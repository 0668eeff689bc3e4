#pragma once
// The main menu page and the endless drive behind it.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class Menu : public Component {
 public:
  static constexpr Registered<Menu> _instance{};

  Ref<Text> totalCoinsText;
  Ref<Text> starTotalTxt;  // the stars won over all levels, out of three a level
  Ref<Image> screenFader;
  Ref<GameObject> carsSet;

  void Awake() override { engine().Provide(refAs<Menu>()); }
  void OnEnable() override;
  void Start() override;
  void Update() override;

  void PlayClick();
  void UpdateCoinText();
  void UpdateStarText();
  void FadeScreenIn();
  void FadeScreenOut();

  TETHERED_OPERATIONS(Menu, {"PlayClick", &Menu::PlayClick},
                      {"UpdateCoinText", &Menu::UpdateCoinText},
                      {"FadeScreenIn", &Menu::FadeScreenIn},
                      {"FadeScreenOut", &Menu::FadeScreenOut})
};

}  // namespace tethered
