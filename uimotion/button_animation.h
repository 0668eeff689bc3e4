#pragma once
// Press squash for any button: pressed look while a pointer is down, full size again on
// release. The look changes only in the per-frame step, so a press and release within one
// frame leave it as it was. Runs while the game is paused.
#include "platform/engine.h"
#include "platform/tween.h"

namespace tethered {

class ButtonAnimation : public Component {
 public:
  enum class eMovementDirection { Up = 0, Down = 1, Left = 2, Right = 3 };

  tween::Ease effectType = tween::Ease::easeInQuad;
  eMovementDirection Direction = eMovementDirection::Up;  // kept for scenes; unused
  bool _pressed = false;                                  // a pointer is down on the element
  bool mb_btnDown = false;                                // the pressed look is showing

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void Update() override;

 private:
  void Press();
  void Release();
};

}  // namespace tethered
