#pragma once
// A scale pulse that runs for the life of the element, on scaled time.
#include "platform/engine.h"
#include "platform/tween.h"

namespace tethered {

class PingPong : public Component {
 public:
  float X = 1.3f;  // scale factor at the top of the pulse
  float Y = 1.3f;
  float time = 0.3f;  // seconds per half cycle
  tween::Ease effectType = tween::Ease::easeInQuad;

  void Start() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
