#pragma once
// Slide-in of a row of interface elements, one after the other, each time the row is shown.
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"

namespace tethered {

class MoveUI : public Component {
 public:
  enum class TweenType { movable = 0 };  // any other value keeps the row still
  enum class MoveAxis { X = 0, Y = 1 };

  TweenType tweenTypee = TweenType::movable;
  MoveAxis axis = MoveAxis::X;
  int fromX = 0;  // local x the elements slide in from
  int fromY = 0;  // local y the elements slide in from
  float time = 0.5f;
  std::vector<Ref<GameObject>> button;  // in order of arrival
  tween::Ease easetype = tween::Ease::easeInQuad;
  // The slides and their stagger run on unscaled time: set on pages that may show, or stay up,
  // while the game is stopped, so a pause never leaves a button half way in.
  bool unscaledTime = false;

  void OnEnable() override;
  void OnDisable() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
