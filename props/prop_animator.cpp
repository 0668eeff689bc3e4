/*
 * Poses a prop each frame as its waking pose plus a fraction of the full move and turn.
 */
#include "props/prop_animator.h"

#include <algorithm>
#include <cmath>

namespace tethered {

void PropAnimator::Awake() {
  startPosition_ = transform().LocalPosition();
  startEuler_ = transform().LocalEulerAngles();
}

void PropAnimator::Update() {
  elapsed_ += static_cast<float>(engine().time().deltaTime);
  float f = 1;
  if (duration > 0) {
    float cycles = elapsed_ / duration;
    if (pingPong) {
      // With duration 2, 3 seconds is 1.5 cycles, so f is 0.5 on the way back.
      float phase = std::fmod(cycles, 2.0f);
      f = phase <= 1 ? phase : 2 - phase;
    } else {
      f = std::min(cycles, 1.0f);
    }
  }
  transform().SetLocalPosition(startPosition_ + moveBy * f);
  transform().SetLocalEulerAngles(startEuler_ + turnBy * f);
}

}  // namespace tethered
