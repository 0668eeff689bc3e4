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
  // The garage's walls stand close behind the turntable: the look stays in front of the vehicle,
  // swinging at most this far either way, and a far viewpoint glides in to this distance.
  float maxSwing = 80;     // degrees of yaw from where the look began
  float maxDistance = 25;  // metres from the pivot
  float closeInRate = 5;   // share of the remaining distance per second

  bool Looking() const;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override { GiveBack(); }

 private:
  void TakeOver();
  void GiveBack();
  int lookedAt_ = -1;   // the garage's vehicle when the look began
  float startYaw_ = 0;  // the rig's yaw when the look began
  float distance_ = 0;  // where the look camera is headed, metres from the pivot
};

}  // namespace tethered
