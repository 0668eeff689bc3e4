#pragma once
// A trigger volume that shows the effect camera and slows the game for one second of game time.
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tethered {

class SlowMotionCamTrigger : public Component {
 public:
  static constexpr double kSlowTimeScale = 0.3;
  static constexpr float kSlowSeconds = 1;  // of scaled time
  Ref<GameObject> effectCam;
  Ref<Camera> cam;

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  bool WantsUpdate() const override { return false; }

  void RestoreCamera();

  TETHERED_OPERATIONS(SlowMotionCamTrigger, {"RestoreCamera", &SlowMotionCamTrigger::RestoreCamera})
};

}  // namespace tethered
