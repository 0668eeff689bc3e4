#pragma once
// Looking round the garage's vehicle: a drag on the stage hands the view to the orbit rig's
// camera, starting exactly where the garage camera stands, so nothing jumps; browsing to another
// vehicle, or leaving the page, gives the view back to the garage camera and its glides.
#include "camera/camera_touch_movement_control.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace tethered {

class GarageLook : public Component {
 public:
  Ref<GameObject> garageCamera;         // the garage's own camera
  Ref<CameraTouchMovementControl> rig;  // a child of the pivot the look turns round
  Ref<Camera> lookCamera;               // a child of the rig; off while not looking

  bool Looking() const;
  void Update() override;
  void OnDisable() override { GiveBack(); }

 private:
  void TakeOver();
  void GiveBack();
  int lookedAt_ = -1;  // the garage's vehicle when the look began
};

}  // namespace tethered
