#pragma once
// The chase camera that follows a vehicle.
#include <cstdint>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ref.h"

namespace tethered {

// Follows a vehicle body from behind and above, smoothly, never sinking into the course.
class ChaseCamera : public Component {
 public:
  Ref<GameObject> target;
  float distance = 7;           // metres behind
  float height = 2.6f;          // metres above the body
  float lookHeight = 1.0f;      // aims this far above the body's origin
  float positionSmoothing = 5;  // 1/s; higher follows tighter
  float rotationSmoothing = 4;  // 1/s for the heading it sits behind
  float clearance = 1.2f;       // kept above whatever static surface is below
  uint32_t courseLayers = kAllLayers;

  void SetTarget(GameObject* body);
  void Snap();  // jumps to the resting place behind the target

  void LateUpdate() override;

 private:
  Vec3 Desired(float dt, bool snap);
  float heading_ = 0;  // radians, yaw it sits behind
  bool placed_ = false;
};

}  // namespace tethered
