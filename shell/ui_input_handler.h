#pragma once
// The button dispatcher: a press animates the button and sounds at once; the action that
// belongs to the button's name runs 0.4 s later. One name is remembered, so of two quick
// presses the second action runs twice.
#include <string>

#include "platform/engine.h"
#include "platform/tween.h"

namespace tethered {

class UIInputHandler : public Component {
 public:
  std::string buttonName;
  Ref<GameObject> pressedButton;
  tween::Ease effectType = tween::Ease::easeInQuad;

  bool WantsUpdate() const override { return false; }

  void StringName(const std::string& name);
  void ButtonClick();
  void MoreGames();
  void Release();

  TETHERED_OPERATIONS(UIInputHandler, {"ButtonClick", &UIInputHandler::ButtonClick},
                      {"MoreGames", &UIInputHandler::MoreGames},
                      {"Release", &UIInputHandler::Release})
};

}  // namespace tethered
