#include "uimotion/button_animation.h"

namespace tethered {

void ButtonAnimation::OnPointerDown(const PointerEvent&) { _pressed = true; }

void ButtonAnimation::OnPointerUp(const PointerEvent&) { _pressed = false; }

void ButtonAnimation::Update() {
  if (_pressed && !mb_btnDown)
    Press();
  else if (!_pressed && mb_btnDown)
    Release();
}

void ButtonAnimation::Press() {
  mb_btnDown = true;
  tween::ScaleTo(
      gameObject(),
      {{"x", 0.9}, {"y", 0.9}, {"time", 0.1}, {"easetype", effectType}, {"IgnoreTimeScale", true}});
}

void ButtonAnimation::Release() {
  mb_btnDown = false;
  // No time: the element is back at full size before this frame is drawn.
  tween::ScaleTo(
      gameObject(),
      {{"x", 1}, {"y", 1}, {"time", 0}, {"easetype", effectType}, {"IgnoreTimeScale", true}});
}

}  // namespace tethered
